#pragma once
// The run's weapon: damage of one projectile, attack rate, projectiles per volley, picture.

#include "bignum/MyNumber.h"
#include "platform/engine.h"

class Robot {
 public:
  MyNumber Damage;
  float AttackSpeed = 0;  // a volley every 1.5 / AttackSpeed seconds
  int PerShoot = 0;       // projectiles per volley
  const eng::Sprite* Spr = nullptr;
};
