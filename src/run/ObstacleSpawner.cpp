#include "run/ObstacleSpawner.h"

#include "platform/format.h"
#include "run/GameControl.h"
#include "run/ItemControl.h"
#include "run/ObstacleControl.h"
#include "run/SuperBlockControl.h"

void ObstacleSpawner::OnCreate() {
  eng::Runtime& rt = Rt();
  // 1. The controller has finished its own creation.
  GC = Object().GetInParents<GameControl>();
  if (!GC || !GC->IsIni) {
    rt.Logger().Error("ObstacleSpawner: no ready GameControl above the spawner; nothing spawns");
    GC = nullptr;
    return;
  }
  TE = GC->TE;
  GS = GC->GS;
  const Difficulty& D = *GC->D;
  // 2. Slots and screen.
  ObstaclePre.fill(nullptr);
  height = static_cast<float>(rt.ScreenHeight());
  // 3. Templates of the current mode, numbered from 0 until one is missing.
  const std::string prefix = GS->SuperMode ? "Prefabs/SuperObstacle/" : "Prefabs/Obstacle/";
  TotalObstacle = 0;
  while (TotalObstacle < static_cast<int>(ObstaclePre.size())) {
    eng::Template* t = rt.LoadTemplate(prefix + std::to_string(TotalObstacle));
    if (!t) break;
    ObstaclePre[TotalObstacle] = t;
    TotalObstacle += 1;
  }
  // 4. Time between rows.
  ObstacleCooldown = 1.8f / (D.BlockSpawnRate + 1) + 1;
  if (GS->SuperMode) ObstacleCooldown = ObstacleCooldown / 4;
  // 5. Items.
  ItemPre = rt.LoadTemplate("Prefabs/Item");
  // 6. Spawn points at the top edge.
  for (eng::GameObject* point : SpawnPoint) {
    if (!point) continue;
    const eng::Vec3 p = point->WorldPosition();
    point->SetWorldPosition({p.x, height, 0});
  }
  // 7. Time between items.
  ItemCooldown = 4 / (TE->ItemCooldown + 1) + 6;
  // 8. The run's strength, the very object.
  MultipleRate = &GS->MultipleRate;
  // 9. Growth rate and initial strength, on the first field of a run only.
  if (GS->ReviveTimes == 0 && GS->StageTimes == 0) {
    GS->BlockMultipleRate =
        BlockMultipleRate / (TE->BlockMultipleRate + 1) + 0.75f + D.BlockMultipleRate * 0.2f;
    MultipleRate->Add(eng::FormatFixed(D.BlockIni, 0));
  }
}

void ObstacleSpawner::OnFrame() {
  if (!GC) return;
  eng::Runtime& rt = Rt();
  const float dt = rt.DeltaTime();
  // 1. Timers and play time.
  ObstacleTimer -= dt;
  ItemTimer -= dt;
  GS->TotalTime += dt;
  // 2. Growth rate, every 15 s from the first frame.
  MultipleTimer -= dt;
  if (MultipleTimer <= 0) {
    const float rate = GS->BlockMultipleRate;
    GS->BlockMultipleRate = rate >= 1 ? rate * 1.015f : (rate + 1.05f) * 0.5f;
    MultipleTimer = 15;
  }
  // 3. A row (or a super block).
  if (ObstacleTimer <= 0) {
    if (GS->BlockMultipleRate >= 1)
      MultipleRate->Multiple(eng::FormatFixed(GS->BlockMultipleRate, 3));
    MultipleRate->Add("1");
    const int Id = rt.RandomInt(0, TotalObstacle);
    const int PosId = rt.RandomInt(0, 5);
    SpawnObstacle(Id, PosId);
    ObstacleTimer = ObstacleCooldown;
  }
  // 4. An item, its kind limited by what the weapon already has.
  if (ItemTimer <= 0) {
    int Id = rt.RandomInt(1, 4);
    const int PosId = rt.RandomInt(0, 5);
    const Robot& R = *GC->R;
    if (R.PerShoot >= 6 && R.AttackSpeed < 8) Id = rt.RandomInt(1, 3);
    if (R.AttackSpeed >= 8 && R.PerShoot <= 5) Id = rt.RandomInt(2, 4);
    if (R.PerShoot >= 6 && R.AttackSpeed >= 8) Id = 2;
    SpawnItem(Id, PosId);
    ItemTimer = ItemCooldown;
  }
}

void ObstacleSpawner::SpawnObstacle(int Id, int PosId) {
  eng::Runtime& rt = Rt();
  if (Id < 0 || Id >= TotalObstacle || !ObstaclePre[Id]) {
    if (!WarnedNoTemplates)
      rt.Logger().Error("ObstacleSpawner: no row template " + std::to_string(Id) +
                        " for this mode; no rows spawn");
    WarnedNoTemplates = true;
    return;
  }
  eng::GameObject* point = (PosId >= 0 && PosId < 5) ? SpawnPoint[PosId] : nullptr;
  eng::GameObject* row = rt.Spawn(*ObstaclePre[Id], point);
  if (!row) return;
  if (GS->SuperMode) {
    if (auto* s = row->Get<SuperBlockControl>()) s->Ini(MultipleRate->Value, GC);
  } else {
    if (auto* o = row->Get<ObstacleControl>()) o->Ini(MultipleRate->Value, GC);
  }
}

void ObstacleSpawner::SpawnItem(int Id, int PosId) {
  eng::Runtime& rt = Rt();
  if (!ItemPre) return;
  eng::GameObject* point = (PosId >= 0 && PosId < 5) ? SpawnPoint[PosId] : nullptr;
  eng::GameObject* item = rt.Spawn(*ItemPre, point);
  if (!item) return;
  if (auto* i = item->Get<ItemControl>()) i->Ini(Id, TE);
}
