// A damaged store file on this computer (cut short, overwritten with random bytes, emptied, a
// folder in its place): the login scene and the main scene's cover tell the player that the
// save file is damaged and where it is, offer no retry, and the file is left exactly as it was
// however long the player keeps trying.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frontend/Login.h"
#include "frontend/MainSceneUI.h"
#include "hardening/FaultWorld.h"
#include "hardening/StoredProfile.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream f(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// What is at `path`: a file's bytes, or a folder's entries with theirs.
std::string Snapshot(const fs::path& path) {
  if (!fs::is_directory(path)) return "file:" + Bytes(path);
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(path))
    entries.push_back(e.path().string() + "=" + (e.is_regular_file() ? Bytes(e.path()) : "dir"));
  std::sort(entries.begin(), entries.end());
  std::string out = "folder:";
  for (const auto& e : entries) out += e + "\n";
  return out;
}

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f << bytes;
}

struct Damage {
  const char* name;
  std::function<void(const fs::path& file)> apply;
};
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

const Damage kDamages[] = {
    {"CutShort",
     [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2 + 100); }},
    {"RandomBytes",
     [](const fs::path& file) {
       std::mt19937 rng(7);
       std::string junk(fs::file_size(file), '\0');
       for (char& c : junk) c = static_cast<char>(rng());
       Write(file, junk);
     }},
    {"Emptied", [](const fs::path& file) { Write(file, ""); }},
    {"FolderInItsPlace",
     [](const fs::path& file) {
       fs::remove(file);
       fs::create_directory(file);
       Write(file / "notes.txt", "someone's notes");
     }},
};

class DamagedStore : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStore, IsNamedWithItsPathAndLeftAsItIs) {
  fs::path file;
  std::string before;
  FaultWorld w({}, [&](const std::string& dir) {
    StoreGoodProfile(dir);  // a returning player, signed in on this computer
    file = fs::path(dir) / "cloud.db";
    ASSERT_TRUE(fs::exists(file));
    GetParam().apply(file);
    before = Snapshot(file);
  });
  auto shows = [&](const std::string& text) {
    return text.find("存档") != std::string::npos && text.find("损坏") != std::string::npos &&
           text.find(file.string()) != std::string::npos;
  };
  auto anyTextShows = [&] {
    std::vector<std::string> texts = w.h.Texts();
    return std::any_of(texts.begin(), texts.end(), shows);
  };

  // The login scene: the player answers the prompt and presses whatever is offered.
  w.h.rt.LoadSceneNow("LoginScene");
  int presses = 0;
  for (int i = 0; i < 900; ++i) {
    if (w.Live("LoginConfirm")) {
      w.h.Press("LoginConfirm");
    } else if (w.Live("AgreeButton")) {
      w.h.Press("AgreeButton");
    } else if (eng::GameObject* c = w.Canvas(); c && i % 30 == 0) {
      if (Login* login = c->Get<Login>(); login && login->LoginButton->interactable) {
        w.h.Press(login->LoginButton->Object());
        ++presses;
      }
    }
    w.Step();
  }
  EXPECT_EQ(w.h.rt.SceneName(), "LoginScene");
  EXPECT_TRUE(anyTextShows()) << "the login scene does not say the save file is damaged";
  EXPECT_EQ(presses, 0) << "the login button was offered again and again";

  // The main scene (as when the session is remembered): its cover says the same, no retry.
  w.h.rt.LoadSceneNow("MainScene");
  w.Step(300);
  auto menus = w.Canvas()->GetAllInChildren<MainSceneUI>();
  ASSERT_EQ(menus.size(), 1u);
  MainSceneUI* menu = menus[0];
  ASSERT_NE(menu->LoadingText, nullptr);
  EXPECT_TRUE(shows(menu->LoadingText->text)) << menu->LoadingText->text;
  EXPECT_FALSE(w.Live("RetryLoad"));
  EXPECT_FALSE(w.Hub()->DataIni);

  w.svc.reset();  // every queued call has run
  EXPECT_TRUE(Snapshot(file) == before) << "the damaged store was changed";
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedStore, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
