#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it.
#include <filesystem>
#include <string>

#include "platform/task.h"
#include "services/RandomId.h"

struct TempDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("soulblast-test-" + eng::RandomId128());
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string str() const { return path.string(); }
};

// The value of an answered Async (the caller made sure it is answered).
template <class T>
T Answer(const eng::Async<T>& a) {
  auto s = a.State();
  std::lock_guard lock(s->m);
  return *s->value;
}
