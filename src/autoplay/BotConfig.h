#pragma once
// What the bot is asked to do: how many runs, at which difficulty, with which policies.

#include <cstdio>
#include <string>

namespace autoplay {

struct BotConfig {
  int runs = 1;
  // Difficulty settings to dial in before each run: spawn rate and growth rate (0 to 3 in
  // steps of 0.25) and initial strength (0 or a power of two up to 16384).
  float spawnRate = 0;
  float growthRate = 0;
  float initialStrength = 0;
  bool superMode = false;  // switch super mode on when the difficulty screen offers it
  bool buyTalents = true;  // spend souls on talents between runs
  bool signIn = true;      // claim the day's sign-in rewards
  bool revive = true;      // take every revive the ads allow
  // A run still going after this much game time is ended: the bot walks into the next block
  // and closes the end screen without reviving (a safety net for very long runs).
  float maxRunSeconds = 3600;

  // Reads "S,M,B" (three numbers, for example "0.5,1,64") into the three settings; false, and
  // nothing changed, for any other text.
  bool ParseDifficulty(const std::string& text) {
    float s = 0, m = 0, b = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%f,%f,%f%c", &s, &m, &b, &extra) != 3) return false;
    if (s < 0 || s > 3 || m < 0 || m > 3 || b < 0 || b > 16384) return false;
    spawnRate = s;
    growthRate = m;
    initialStrength = b;
    return true;
  }

  // "S,M,B" as given, in the shortest form ("0.25,3,16384").
  std::string DifficultyText() const {
    char b[64];
    std::snprintf(b, sizeof b, "%g,%g,%g", spawnRate, growthRate, initialStrength);
    return b;
  }
};

}  // namespace autoplay
