#pragma once
// One projectile: hangs for 0.075 s, then flies straight up, damaging each block it passes
// at most once, up to MaxEnemy blocks, until its lifetime ends.

#include <array>
#include <string>

#include "platform/engine.h"

class GameControl;

class AttackControl final : public eng::Component {
 public:
  GameControl* GC = nullptr;
  // Objects touched: slots 0..AttackId-1 are the blocks damaged, slot AttackId the latest
  // contact. Room for 15: once 15 blocks are damaged every further contact is ignored.
  std::array<eng::ObjectId, 15> HasAttack{};
  eng::Vec3 Dir{0, 1, 0};
  float LiveTime = 1;
  float MoveSpeed = 600;  // units per second; Ini adds the talent's bullet speed
  int MaxEnemy = 10;
  bool IsIni = false;
  float MoveTimer = 0;
  float TT = 0;
  int AttackId = 0;  // blocks damaged so far
  std::string Damage;

  void Ini(const std::string& _Damage, float _BulletSpeed, int _CanAttack);

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnContact(eng::GameObject& other) override;
};
