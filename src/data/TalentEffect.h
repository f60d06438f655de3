#pragma once
// Run modifiers written by the talents (TE); field k is the effect of talent k.

class TalentEffect {
 public:
  float ItemCooldown = 0;
  float AddDamage = 0;
  float AddSpeed = 0;
  float StartSpeed = 0;
  float BlockMultipleRate = 0;
  float ScoreMultipleRate = 0;
  float StartDamage = 0;
  float BulletSpeed = 0;
  int CanAttack = 0;  // blocks one projectile can hit
};
