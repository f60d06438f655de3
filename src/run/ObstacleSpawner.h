#pragma once
// Drives the run's pressure: a row (or a super block) every ObstacleCooldown seconds at a
// strength that grows by the run's growth rate, and an item every ItemCooldown seconds.

#include <array>

#include "bignum/MyNumber.h"
#include "data/GameStat.h"
#include "data/TalentEffect.h"
#include "platform/engine.h"

class GameControl;

class ObstacleSpawner : public eng::Component {
 public:
  GameControl* GC = nullptr;
  GameStat* GS = nullptr;
  TalentEffect* TE = nullptr;
  std::array<eng::GameObject*, 5> SpawnPoint{};  // set in the field template
  MyNumber* MultipleRate = nullptr;              // the very GS->MultipleRate
  float ObstacleTimer = 0;
  float ItemTimer = 0;
  float height = 0;
  float MultipleTimer = 0;
  float ObstacleCooldown = 0;
  float ItemCooldown = 4;
  float BlockMultipleRate = 0.35f;
  eng::Template* ItemPre = nullptr;
  std::array<eng::Template*, 100> ObstaclePre{};
  int TotalObstacle = 0;

  void SpawnObstacle(int Id, int PosId);
  void SpawnItem(int Id, int PosId);

  void OnCreate() override;
  void OnFrame() override;

 private:
  bool WarnedNoTemplates = false;
};
