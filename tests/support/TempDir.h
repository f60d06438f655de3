#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

struct TempDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("soulblast-test-" + Name());
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string str() const { return path.string(); }

 private:
  static std::string Name() {  // 128 random bits: unique across parallel test processes
    std::random_device rd;
    std::string name;
    for (int i = 0; i < 4; ++i) {
      char part[9];
      std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(rd()));
      name += part;
    }
    return name;
  }
};
