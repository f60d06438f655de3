#pragma once
// The scene the run benchmarks start from: a runtime on the game's assets without log echo,
// the run templates, empty stage and end screens, and a 1080 x 1920 "Canvas" holding a data
// hub without services (the hub stays without a profile) that has started a new run.

#include "content/Content.h"
#include "data/DataManager.h"
#include "platform/engine.h"

inline eng::RuntimeConfig RunBenchConfig() {
  eng::RuntimeConfig c;
  c.assetsDir = SB_ASSETS_DIR;
  c.echoLog = false;
  return c;
}

inline DataManager& LoadRunBenchScene(eng::Runtime& rt) {
  RegisterRunTemplates(rt);
  rt.RegisterTemplate("Prefabs/GameStage", [](eng::GameObject&) {});
  rt.RegisterTemplate("Prefabs/GameEnd", [](eng::GameObject&) {});
  DataManager* DM = nullptr;
  rt.RegisterScene("Bench", [&DM](eng::Runtime& r) {
    eng::GameObject& canvas = r.CreateRoot("Canvas");
    canvas.SetAnchoredPosition({540, 960});
    canvas.SetSize({1080, 1920});
    DM = &canvas.Add<DataManager>();
  });
  rt.LoadSceneNow("Bench");
  DM->NewGame();
  return *DM;
}
