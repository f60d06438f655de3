#pragma once
// State of the current run (GS): everything that must outlive one game field.

#include "bignum/MyNumber.h"
#include "data/Robot.h"

class GameStat {
 public:
  int ReviveTimes = 0;
  int StageTimes = 0;           // score goals reached in this run
  float TotalTime = 0;          // seconds played in this run
  float BlockMultipleRate = 0;  // growth factor of row strength
  float ObstacleSpeedRate = 0;  // speed factor of rows and special blocks
  MyNumber Score;
  MyNumber MultipleRate;  // strength multiplier given to new rows
  MyNumber Goal;          // score at which the next stage screen opens
  MyNumber Money;         // souls earned in this run
  Robot CurR;             // the weapon of this run
  bool SuperMode = false;
};
