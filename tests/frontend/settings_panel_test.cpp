// The settings panel on the main menu: its switches reach the device at once, the user
// settings file (written off the main thread) keeps everything else it held, and a file that
// does not parse is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/settings.h"
#include "services/HeadlessDevice.h"
#include "services/PreferencesFile.h"
#include "services/SettingsFile.h"
#include "support/MenuWorld.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

void Write(const fs::path& p, const std::string& text) {
  std::ofstream(p) << text;
}

const char kUserFile[] =
    "# my settings\n"
    "[ads]\n"
    "fill_rate = 0.5   # half the loads\n"
    "\n"
    "[audio]\n"
    "mute = false\n"
    "music = true      # the loops\n"
    "\n"
    "[data]\n"
    "dir = \"/tmp/x\"\n";

struct SettingsPanelTest : ::testing::Test {
  TempDir dir;
  fs::path file = dir.path / "settings.toml";
  MenuWorld w{MenuWorld::Options{.mainScene = true}};
  services::HeadlessDevice device;
  services::PreferencesFile prefs{file.string()};
  eng::GameObject* panel = nullptr;

  void SetUp() override {
    w.h.rt.Svc().device = &device;
    w.h.rt.Svc().preferences = &prefs;
    w.Ready();
    ASSERT_TRUE(w.h.Press("OpenSettings"));
    panel = w.h.rt.Find("Canvas") ? MenuWorld::Find(w.menu, "Panel") : nullptr;
    ASSERT_NE(panel, nullptr);
  }
  void TearDown() override {
    w.h.rt.Svc().device = nullptr;
    w.h.rt.Svc().preferences = nullptr;
  }
  std::string Shown(const std::string& name) {
    return MenuWorld::LabelOf(*MenuWorld::Find(panel, name));
  }
  // Lets the file's worker finish, then one frame for its answers.
  void Written() {
    prefs.WaitIdle();
    w.h.Step();
  }
};

TEST_F(SettingsPanelTest, SwitchesApplyAtOnceAndWriteOnlyTheirKeys) {
  Write(file, kUserFile);
  EXPECT_TRUE(w.h.HasText("设置"));
  EXPECT_EQ(Shown("Sound"), "开");
  EXPECT_EQ(MenuWorld::Find(panel, "Volume")->Get<eng::Text>()->text, "100%");

  ASSERT_TRUE(w.h.Press("Sound"));
  EXPECT_FALSE(device.options.sound);  // applied at once
  EXPECT_EQ(Shown("Sound"), "关");
  ASSERT_TRUE(w.h.Press("VolumeDown"));
  ASSERT_TRUE(w.h.Press("VolumeDown"));
  EXPECT_FLOAT_EQ(device.options.volume, 0.8f);
  EXPECT_EQ(MenuWorld::Find(panel, "Volume")->Get<eng::Text>()->text, "80%");
  ASSERT_TRUE(w.h.Press("Vibrate"));
  EXPECT_FALSE(device.options.vibrate);
  EXPECT_TRUE(device.options.music);

  // Only the four keys changed or added; comments, other keys and their values kept.
  Written();
  EXPECT_EQ(Read(file),
            "# my settings\n"
            "[ads]\n"
            "fill_rate = 0.5   # half the loads\n"
            "\n"
            "[audio]\n"
            "mute = false\n"
            "music = true      # the loops\n"
            "sound = false\n"
            "volume = 0.8\n"
            "\n"
            "[data]\n"
            "dir = \"/tmp/x\"\n"
            "\n"
            "[device]\n"
            "vibrate = false\n");
  // The file reads back as the panel left it, with the other keys intact.
  services::ProgramSettings s;
  std::vector<std::string> errors, warnings;
  services::SettingsFile::Apply(file.string(), s, errors, warnings, true);
  EXPECT_TRUE(errors.empty() && warnings.empty());
  EXPECT_FALSE(s.soundOn);
  EXPECT_TRUE(s.musicOn);
  EXPECT_FALSE(s.vibrate);
  EXPECT_FLOAT_EQ(s.volume, 0.8f);
  EXPECT_FLOAT_EQ(s.simulatedAds.fillRate, 0.5f);
  EXPECT_EQ(s.dataDir, "/tmp/x");

  ASSERT_TRUE(w.h.Press("Sound"));  // and back, in place
  Written();
  EXPECT_NE(Read(file).find("music = true      # the loops\nsound = true\n"), std::string::npos);
  ASSERT_TRUE(w.h.Press("CloseSettings"));
  EXPECT_EQ(MenuWorld::Find(w.menu, "Panel"), nullptr);
}

TEST_F(SettingsPanelTest, AFileThatDoesNotParseIsNotOverwritten) {
  const std::string broken = "[audio\nsound = true\n";
  Write(file, broken);
  ASSERT_TRUE(w.h.Press("Music"));
  EXPECT_FALSE(device.options.music);  // the session still takes the switch
  Written();
  EXPECT_EQ(Read(file), broken);
  EXPECT_TRUE(w.h.HasText("设置未能保存"));
  EXPECT_TRUE(w.h.rt.Logger().Contains("does not parse"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST_F(SettingsPanelTest, NoFileYetGivesANewOneWithTheKeys) {
  ASSERT_TRUE(w.h.Press("VolumeUp"));  // already at the top: stays 100 %
  Written();
  EXPECT_EQ(Read(file),
            "[audio]\nsound = true\nmusic = true\nvolume = 1.0\n\n[device]\nvibrate = true\n");
}

TEST_F(SettingsPanelTest, AFolderThatCannotBeWrittenShowsTheFailureEvenAfterThePanelCloses) {
  // The settings file's folder is a plain file: nothing can be created in it, not even by root.
  Write(dir.path / "blocked", "");
  services::PreferencesFile blocked{(dir.path / "blocked" / "settings.toml").string()};
  w.h.rt.Svc().preferences = &blocked;
  ASSERT_TRUE(w.h.Press("Vibrate"));
  EXPECT_FALSE(device.options.vibrate);  // applied at once, before the write has answered
  ASSERT_TRUE(w.h.Press("CloseSettings"));
  blocked.WaitIdle();
  w.h.Step();
  EXPECT_TRUE(w.h.HasText("设置未能保存"));
  EXPECT_TRUE(w.h.rt.Logger().Contains("cannot be written"));
  w.h.rt.Svc().preferences = &prefs;
}

// Keys written as dotted keys at the top level are replaced where they stand.
TEST(PreferencesFile, DottedKeysAtTheTopAreReplacedInPlace) {
  std::string out, error;
  ASSERT_TRUE(services::PreferencesFile::Update("audio.sound = true # fx\ntitle = \"a\"\n",
                                                {{"audio", "sound", "false"}}, out, error))
      << error;
  EXPECT_EQ(out, "audio.sound = false # fx\ntitle = \"a\"\n");
}

}  // namespace
