#pragma once
// A small main scene for the run-flow and ad tests: "Canvas" at the screen centre carrying the
// ad initialiser, the four placements and the data hub (in the order the game's scene uses),
// the game's real templates, fake services and the repository's pictures (badges included).
// The hub is ready (DataIni) when the constructor returns.

#include <gtest/gtest.h>

#include <string>

#include "ads/AdIni.h"
#include "ads/AutoBannerAd.h"
#include "ads/BannerAd.h"
#include "ads/InterstitialAd.h"
#include "ads/RewardAd.h"
#include "data/DataManager.h"
#include "flow/GameEnd.h"
#include "flow/GameStage.h"
#include "flow/GameStageReward.h"
#include "run/GameControl.h"
#include "support/SignedInWorld.h"

// "Canvas" of the test scene: the ad initialiser and placements, then the data hub.
inline eng::GameObject& BuildTestCanvas(eng::Runtime& rt, bool adsOff) {
  eng::GameObject& canvas = rt.CreateRoot("Canvas");
  canvas.SetAnchoredPosition({rt.ScreenWidth() / 2.0f, rt.ScreenHeight() / 2.0f});
  canvas.SetSize({1080, 1920});
  canvas.Add<AdIni>().TestMode = adsOff;
  canvas.Add<BannerAd>();
  canvas.Add<AutoBannerAd>();
  canvas.Add<InterstitialAd>();
  canvas.Add<RewardAd>();
  canvas.Add<DataManager>();
  return canvas;
}

struct FlowWorld : SignedInWorld {
  eng::GameObject* canvas = nullptr;
  DataManager* DM = nullptr;
  AdIni* Ini = nullptr;
  InterstitialAd* IA = nullptr;
  RewardAd* RA = nullptr;
  BannerAd* BA = nullptr;

  explicit FlowWorld(bool adsOff = false)
      : SignedInWorld(
            {.content = Harness::WithContent, .config = Harness::DefaultConfig(), .ads = true}) {
    h.rt.RegisterScene("FlowTest", [this, adsOff](eng::Runtime& rt) {
      canvas = &BuildTestCanvas(rt, adsOff);
      Ini = canvas->Get<AdIni>();
      BA = canvas->Get<BannerAd>();
      IA = canvas->Get<InterstitialAd>();
      RA = canvas->Get<RewardAd>();
      DM = canvas->Get<DataManager>();
    });
    h.rt.LoadSceneNow("FlowTest");
    for (int i = 0; i < 30 && !DM->DataIni; ++i) h.Step();
    EXPECT_TRUE(DM->DataIni);
  }

  GameStat& GS() { return *DM->GS; }
  PlayerData& PD() { return *DM->PD; }

  // The start button's road, without the difficulty screen.
  void NewRun() {
    DM->NewGame();
    DM->Gaming = true;
  }

  template <class T>
  T* Live() const {
    auto all = canvas->GetAllInChildren<T>();
    return all.empty() ? nullptr : all.front();
  }
  template <class T>
  int Count() const {
    return static_cast<int>(canvas->GetAllInChildren<T>().size());
  }

  // Opens a screen from its template under "Canvas" and lets its first frame run.
  template <class T>
  T* Open(const std::string& path) {
    h.rt.Spawn(*h.rt.LoadTemplate(path), canvas);
    h.Step();
    return Live<T>();
  }
  GameStage* OpenStage() { return Open<GameStage>("Prefabs/GameStage"); }
  GameEnd* OpenEnd() { return Open<GameEnd>("Prefabs/GameEnd"); }

  GameStageReward* Cell(int id) const {
    for (GameStageReward* c : canvas->GetAllInChildren<GameStageReward>())
      if (c->Id == id) return c;
    return nullptr;
  }

  // Steps until `done` holds (at most `frames` frames); true when it did.
  template <class Fn>
  bool StepUntil(Fn done, int frames = 120) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      h.Step();
    }
    return done();
  }
};
