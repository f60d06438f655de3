// One runtime frame with N objects, a fifth of them moving colliders, to show that the cost of a
// Step grows linearly with the objects (and the overlapping pairs), not with their square. The
// field grows with N so that the density of colliders, and so the share that overlap, stays the
// same (about as crowded as a busy run at N = 1000).
#include <benchmark/benchmark.h>

#include "platform/contacts.h"
#include "platform/engine.h"

namespace {

// Moves its object around the screen; wraps at the edges.
struct Mover : eng::Component {
  eng::Vec3 v;
  float height = 1920;
  void OnFrame() override {
    eng::GameObject& o = Object();
    o.Translate(v * Rt().DeltaTime());
    eng::Vec3 p = o.LocalPosition();
    if (p.x < 0 || p.x > 1080) v.x = -v.x;
    if (p.y < 0 || p.y > height) v.y = -v.y;
  }
};
struct Idle : eng::Component {
  int frames = 0;
  void OnFrame() override { ++frames; }
};
struct Touch : eng::Component {
  int contacts = 0;
  void OnContact(eng::GameObject&) override { ++contacts; }
};

void Populate(eng::Runtime& rt, int n, int colliderEvery) {
  eng::GameObject& root = rt.CreateRoot("Field");
  const float height = 1920.0f * static_cast<float>(n) / 1000.0f;
  for (int i = 0; i < n; ++i) {
    eng::GameObject& o = root.AddChild("O");
    o.SetLocalPosition({rt.RandomFloat(0, 1080), rt.RandomFloat(0, height), 0});
    o.SetSize({40, 40});
    if (colliderEvery > 0 && i % colliderEvery == 0) {
      o.Add<eng::Collider>();
      o.Add<Touch>();
      auto& m = o.Add<Mover>();
      m.v = {rt.RandomFloat(-300, 300), rt.RandomFloat(-300, 300), 0};
      m.height = height;
    } else {
      o.Add<Idle>();
    }
  }
}

eng::RuntimeConfig Config() {
  eng::RuntimeConfig c;
  c.assetsDir = "";  // no pictures needed
  return c;
}

void BM_StepMovingColliders(benchmark::State& state) {
  eng::Runtime rt(Config());
  rt.Logger().SetEcho(false);
  Populate(rt, static_cast<int>(state.range(0)), 5);
  rt.Step(1 / 60.f);
  for (auto _ : state) rt.Step(1 / 60.f);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StepMovingColliders)->Arg(100)->Arg(1000)->Arg(5000)->Complexity(benchmark::oN);

void BM_StepIdle(benchmark::State& state) {
  eng::Runtime rt(Config());
  rt.Logger().SetEcho(false);
  Populate(rt, static_cast<int>(state.range(0)), 0);
  rt.Step(1 / 60.f);
  for (auto _ : state) rt.Step(1 / 60.f);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StepIdle)->Arg(100)->Arg(2000)->Arg(5000)->Complexity(benchmark::oN);

// Spawning and destroying a small tree every frame: the churn of projectiles and debris.
void BM_SpawnDestroy(benchmark::State& state) {
  eng::Runtime rt(Config());
  rt.Logger().SetEcho(false);
  rt.RegisterTemplate("Prefabs/Bullet", [](eng::GameObject& r) {
    r.Add<eng::Collider>();
    r.Add<Mover>();
    r.AddChild("Trail").Add<Idle>();
  });
  eng::Template* t = rt.LoadTemplate("Prefabs/Bullet");
  eng::GameObject& root = rt.CreateRoot("Field");
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      eng::GameObject* b = rt.Spawn(*t, &root);
      b->SetSize({20, 20});
      b->SetAnchoredPosition({50.0f * i, 0});
      rt.Destroy(*b, 0.05f);
    }
    rt.Step(1 / 60.f);
  }
}
BENCHMARK(BM_SpawnDestroy);

}  // namespace

BENCHMARK_MAIN();
