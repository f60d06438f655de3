// The sounds and the music of a whole session, counted by a fake device while the bot plays:
// every sound starts at its event, and the music follows the menu and the runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "autoplay/HeadlessSession.h"
#include "platform/device.h"

namespace {

struct CountingDevice : eng::Device {
  std::map<std::string, int> sounds;
  std::vector<std::string> music;  // every change, in order
  void PlaySound(const eng::Sound& s) override { ++sounds[s.path]; }
  void PlayMusic(const eng::Sound* s) override { music.push_back(s ? s->path : "none"); }
};

TEST(SoundEvents, EverySoundAtItsEventAndTheMusicFollowsTheRuns) {
  autoplay::SessionConfig c;
  c.bot.runs = 2;
  c.bot.maxRunSeconds = 60;
  c.seed = 11;
#ifdef SB_ASSETS_DIR
  c.assetsDir = SB_ASSETS_DIR;
#endif
  c.settings.simulatedAds.latencySeconds = 0.5f;
  c.settings.simulatedAds.rewardVideoSeconds = 2;
  c.maxFrames = 60 * 60 * 20;
  CountingDevice device;  // outlives the session
  autoplay::HeadlessSession s(c);
  s.Rt().Svc().device = &device;
  std::vector<autoplay::RunReport> runs;
  s.Play([&](const autoplay::RunReport& r) { runs.push_back(r); });
  ASSERT_EQ(runs.size(), 2u) << s.Player().Doing();

  int stages = 0, ends = 0, coins = 0;
  for (const auto& r : runs) {
    stages += r.stages;
    ends += 1 + r.revives;                                // an end screen per death
    coins += 1 + static_cast<int>(r.signinSouls.size());  // souls booked, sign-ins paid
  }
  std::map<std::string, int>& n = device.sounds;
  for (const auto& [path, count] : n) std::printf("%s: %d\n", path.c_str(), count);
  EXPECT_EQ(n["Sound/Stage"], stages);
  EXPECT_GT(stages, 0);
  EXPECT_EQ(n["Sound/Lose"], ends);
  EXPECT_EQ(n["Sound/Coin"], coins);
  EXPECT_GT(n["Sound/Hit"], n["Sound/Break"]);
  EXPECT_GT(n["Sound/Break"], 0);
  EXPECT_GT(n["Sound/Item"], 0);
  EXPECT_GT(n["Sound/Click"], 4);  // login, start, difficulty, end screen, sign-in ...
  for (const auto& [path, count] : n)
    EXPECT_TRUE(path.rfind("Sound/", 0) == 0 && path.find("Music") == std::string::npos) << path;

  // The menu loop, the run loop for each run, the menu loop after each.
  const std::vector<std::string> expected = {"Sound/Music/Run", "Sound/Music/Menu",
                                             "Sound/Music/Run", "Sound/Music/Menu"};
  ASSERT_GE(device.music.size(), expected.size());
  std::vector<std::string> tail(device.music.end() - long(expected.size()), device.music.end());
  EXPECT_EQ(tail, expected);
  EXPECT_EQ(device.music.front(), "Sound/Music/Menu");
}

}  // namespace
