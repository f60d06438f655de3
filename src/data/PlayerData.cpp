#include "data/PlayerData.h"

#include <cstdint>
#include <string>

PlayerData::PlayerData() : T(1001) {
  Exp.Value = "0";
  HighestScore.Value = "0";
  Money.Value = "500";
  AdExp.Value = "0";
  RobotUnlock[1] = true;
}

MyNumber& PlayerData::NeedExp() {
  const int64_t L = Level;  // 64-bit so that a huge stored level cannot overflow
  Result.Value = std::to_string(L * (L + 5) * 10 - 30);
  if (Level <= 6) Result.Devide("2");
  return Result;
}
