// One frame of a busy game field, headless: super mode at the highest row rate, six projectile
// lines at attack speed 8, rows of blocks added on top, debris from the kills. The field is
// warmed up for a few seconds first; each iteration is one frame of 1/60 s.
//
// Counters: objects = live objects in the field, ns_per_object = frame time / objects.
//
// BM_HeavyFieldEffects is the heavy case with the run's effects shown (2), made but hidden, as
// with the "effects.enabled" setting off (1), and with the field's effects layer unlinked, so
// that no hit, kill or pick-up reaches it and no moment plays (0): 2 − 0 is what the effects
// cost a frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "RunBenchScene.h"
#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/settings.h"
#include "run/GameControl.h"
#include "run/ObstacleControl.h"

namespace {

int CountObjects(const eng::GameObject& o) {
  int n = 1;
  for (const eng::GameObject* c : o.Children())
    if (c->IsAlive()) n += CountObjects(*c);
  return n;
}

struct BusyField {
  eng::Runtime rt;
  DataManager* DM = nullptr;
  GameControl* gc = nullptr;
  float rowTimer = 0;
  float rowInterval;

  BusyField(int perShoot, float spawnRate, float rowInterval_, int effects = 2)
      : rt(RunBenchConfig()), DM(&LoadRunBenchScene(rt)), rowInterval(rowInterval_) {
    rt.Shared<eng::Settings>().effectsEnabled = effects == 2;
    GameStat& gs = *DM->GS;
    gs.Goal.Value = "1" + std::string(40, '0');  // never reached
    gs.SuperMode = true;
    gs.CurR.Damage.Value = "40";
    gs.CurR.AttackSpeed = 8;
    gs.CurR.PerShoot = perShoot;
    DM->D->BlockSpawnRate = spawnRate;
    DM->TE->CanAttack = 3;
    eng::GameObject* field = rt.Spawn(*rt.LoadTemplate("Prefabs/GameField"), rt.Find("Canvas"));
    gc = field->Get<GameControl>();
    if (effects == 0) gc->Fx = nullptr;
    rt.Find("Player")->SetTag("Bench");  // blocks pass through the piece: the field never ends
    for (int i = 0; i < 6 * 60; ++i) Frame();
  }

  void Frame() {
    rt.SetPointer(true, {540, 300});
    rowTimer -= 1.0f / 60;
    if (rowInterval > 0 && rowTimer <= 0) {  // full rows on top of the super blocks
      eng::GameObject* row = rt.Spawn(*rt.LoadTemplate("Prefabs/Obstacle/3"), &gc->Object());
      row->SetWorldPosition({540, 1900, 0});
      row->Get<ObstacleControl>()->Ini("1000", gc);
      rowTimer = rowInterval;
    }
    rt.Step(1.0f / 60);
  }
};

void Run(benchmark::State& state, int perShoot, float rowInterval, int effects) {
  // A run's field lives for seconds to minutes; a fresh one every 10 s keeps the numbers of
  // a real field (strength and durability grow without bound as the run goes on).
  auto f = std::make_unique<BusyField>(perShoot, 3, rowInterval, effects);
  int frames = 0;
  double objects = 0;
  for (auto _ : state) {
    if (++frames % 600 == 0) {
      state.PauseTiming();
      f = std::make_unique<BusyField>(perShoot, 3, rowInterval, effects);
      state.ResumeTiming();
    }
    f->Frame();
    state.PauseTiming();
    objects += CountObjects(f->gc->Object());
    state.ResumeTiming();
  }
  const double frameCount = static_cast<double>(state.iterations());
  state.counters["objects"] = objects / frameCount;
  state.counters["ns_per_object"] =
      benchmark::Counter(objects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HeavyField(benchmark::State& state) {
  Run(state, static_cast<int>(state.range(0)), static_cast<float>(state.range(1)) / 100, 2);
}

void BM_HeavyFieldEffects(benchmark::State& state) {
  Run(state, 6, 0.4f, static_cast<int>(state.range(0)));
}

}  // namespace

// (projectile lines, rows every N/100 s; 0 = no extra rows)
BENCHMARK(BM_HeavyField)
    ->Args({6, 40})  // the heavy case: six lines, super blocks, rows, debris
    ->Args({6, 0})   // super blocks only
    ->Args({3, 0})
    ->Args({1, 0})
    ->Args({6, 20})  // twice the rows
    ->Unit(benchmark::kMicrosecond);
// (effects: 2 shown, 1 made but hidden, 0 layer unlinked) at the heavy case
BENCHMARK(BM_HeavyFieldEffects)->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
