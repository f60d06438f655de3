#pragma once
// The difficulty chosen for the next run (D).

class Difficulty {
 public:
  // Score bonus of these settings: BlockIni^0.37 / 1.6 + (S(S + 0.7) / 0.55 + M(M + 1.25) / 0.6).
  float ScoreMultiple() const;

  float BlockSpawnRate = 0;     // extra row frequency, 0..3 in steps of 0.25
  float BlockMultipleRate = 0;  // extra row growth, 0..3 in steps of 0.25
  float BlockIni = 0;           // extra initial row strength: 0, 1, 2, 4, ... 16384
};
