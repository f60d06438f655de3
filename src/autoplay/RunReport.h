#pragma once
// What the bot records about one finished run, and its report line (one JSON object per line,
// keys in a fixed order, no wall-clock value, so equal runs give equal bytes).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace autoplay {

struct RunReport {
  int run = 0;             // 1 for the session's first run
  std::string score;       // digit text of the run's score
  int stages = 0;          // goals reached
  int revives = 0;         // revives used
  double time = 0;         // game seconds played in the run
  std::string souls;       // digit text of the souls earned in the run
  int level = 0;           // player level after the run was booked
  std::string exp;         // player experience (digit text) after the run was booked
  int64_t frames = 0;      // frames from the start button to the closed end screen
  std::string difficulty;  // the settings asked for, "S,M,B"
  bool superMode = false;  // super mode was on for the run
  // The souls' books since the previous report, read off the hub and the open screens: the
  // sign-in rewards taken (as offered by the sign-in screen), the talent prices paid (as shown
  // by the talent panel), and the player's souls once this run's `souls` were booked.
  std::vector<std::string> signinSouls;
  std::vector<std::string> talentPrices;
  std::string money;
  int profileLoads = 0;  // profiles the hub has loaded so far (1 unless the main scene reloaded)
  int unexplained = 0;   // sign-in or talent changes that no open screen accounts for
  // (game seconds, score digits shown) every ten seconds of play; left out of the line when
  // empty
  std::vector<std::pair<double, int>> trace;

  int ScoreDigits() const { return score == "0" ? 1 : static_cast<int>(score.size()); }
  std::string ToJson() const;
};

}  // namespace autoplay
