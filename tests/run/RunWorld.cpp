/*
 * Builds the scene that run tests play in and takes it to a running field. The constructor
 * registers sprites and templates first and loads the scene last, since the scene's builder
 * creates the canvas and the data hub that every later call uses. A test then steps until the data
 * is ready, starts a field and may remove its spawner before stepping on.
 */
#include "RunWorld.h"

#include "content/Content.h"
#include "run/ObstacleSpawner.h"

RunWorld::RunWorld(const std::vector<std::string>& sprites) {
  for (const std::string& s : sprites) h.rt.RegisterSprite(s, 64, 64);
  RegisterRunTemplates(h.rt);
  // The callbacks keep `this`, so the world must stay at its address while the runtime lives.
  h.rt.RegisterTemplate("Prefabs/GameStage", [this](eng::GameObject& root) {
    root.SetName("TestGameStage");
    ++stageOpened;
  });
  h.rt.RegisterTemplate("Prefabs/GameEnd", [this](eng::GameObject& root) {
    root.SetName("TestGameEnd");
    ++endOpened;
  });
  h.rt.RegisterScene("RunTestScene", [this](eng::Runtime& rt) {
    eng::GameObject& c = rt.CreateRoot("Canvas");
    c.SetAnchoredPosition(
        {static_cast<float>(rt.ScreenWidth()) / 2, static_cast<float>(rt.ScreenHeight()) / 2});
    c.SetSize({static_cast<float>(rt.ScreenWidth()), static_cast<float>(rt.ScreenHeight())});
    canvas = &c;
    DM = &c.Add<DataManager>();
  });
  h.rt.LoadSceneNow("RunTestScene");
}

bool RunWorld::WaitForData(int frames) {
  for (int i = 0; i < frames && !DM->DataIni; ++i) h.Step();
  return DM->DataIni;
}

GameControl* RunWorld::StartField() {
  DM->NewGame();
  DM->Gaming = true;
  return NextField();
}

GameControl* RunWorld::NextField() {
  eng::Template* t = h.rt.LoadTemplate("Prefabs/GameField");
  if (!t) return nullptr;
  eng::GameObject* field = h.rt.Spawn(*t, canvas);
  return field ? field->Get<GameControl>() : nullptr;
}

GameControl* RunWorld::Field() const {
  auto all = canvas->GetAllInChildren<GameControl>();
  return all.empty() ? nullptr : all.front();
}

void RunWorld::RemoveSpawner() {
  if (GameControl* gc = Field())
    for (ObstacleSpawner* s : gc->Object().GetAllInChildren<ObstacleSpawner>())
      h.rt.Destroy(s->Object());
}
