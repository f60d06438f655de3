#pragma once
// Everything the settings file holds: the game's settings (platform/settings.h, what the game
// reads through rt.Shared<Settings>()) and, apart from them, the knobs of the local stand-in
// services, which only those services read. SettingsFile.h reads both from the file.

#include <cstdint>
#include <string>

#include "platform/settings.h"

namespace services {

// The simulated advertising network (section [ads], beside the game's ad identifiers).
struct SimulatedAdsKnobs {
  float latencySeconds = 1.0f;      // real seconds from a load to its answer
  float fillRate = 1.0f;            // 0..1: share of loads that get an ad
  float rewardVideoSeconds = 5.0f;  // real seconds a rewarded video plays before it pays
  uint64_t seed = 1;                // seeds fill and eCPM draws
};

// The local account and the boards the local platform draws ([login], [notice], [feed]).
struct LocalAccountKnobs {
  std::string displayName;  // empty: the OS user ($USER), else "玩家"
  std::string noticeText = "欢迎来到灵魂爆破！\n祝你游戏愉快。";
  std::string feedText = "玩家社区\n暂无新动态。";
};

// Fault injection around every service, for tests and soak runs ([faults]).
struct FaultKnobs {
  bool enabled = false;
  double failChance = 0;    // 0..1 per call
  double delaySeconds = 0;  // every answer arrives this much later (real seconds)
  double silentChance = 0;  // 0..1 per call: never answers
  uint64_t seed = 1;
};

struct ProgramSettings : eng::Settings {
  ProgramSettings() = default;
  // The game's settings with the stand-ins' knobs at their defaults.
  explicit ProgramSettings(const eng::Settings& game) : eng::Settings(game) {}

  SimulatedAdsKnobs simulatedAds;
  LocalAccountKnobs localAccount;
  FaultKnobs faults;
};

}  // namespace services
