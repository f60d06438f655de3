// The bot plays the real game headless, through the UI only.
#include <gtest/gtest.h>

#include <cstdio>

#include "autoplay/HeadlessSession.h"

namespace {

autoplay::SessionConfig Quick(int runs, uint64_t seed) {
  autoplay::SessionConfig c;
  c.bot.runs = runs;
  c.seed = seed;
#ifdef SB_ASSETS_DIR
  c.assetsDir = SB_ASSETS_DIR;
#endif
  c.settings.adLatencySeconds = 0.5f;
  c.settings.rewardVideoSeconds = 2;
  c.maxFrames = 60 * 60 * 60;  // an hour of game time at most
  return c;
}

TEST(Bot, PlaysRunsToTheEnd) {
  autoplay::HeadlessSession s(Quick(2, 7));
  s.Rt().Logger().SetEcho(true);
  std::vector<std::string> lines;
  s.Play([&](const autoplay::RunReport& r) {
    lines.push_back(r.ToJson());
    std::printf("%s\n", lines.back().c_str());
  });
  std::printf("doing: %s stuck %d\n", s.Player().Doing().c_str(), s.Player().Stuck());
  ASSERT_EQ(lines.size(), 2u);
}

}  // namespace
