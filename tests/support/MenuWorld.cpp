/*
 * Loads either a small scene built in code or the game's MainScene on top of the signed-in fakes,
 * and points canvas, menu and DM into it. Pictures and the ad test flag are set first, so they are
 * in place when the scene's components are added. Tests then call Ready to step until the hub has
 * its data, and use Open to spawn templates under menu.
 */
#include "support/MenuWorld.h"

#include <gtest/gtest.h>

#include "ads/AdIni.h"
#include "ads/AutoBannerAd.h"
#include "ads/BannerAd.h"
#include "ads/InterstitialAd.h"
#include "ads/RewardAd.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "progression/CharacterManager.h"
#include "progression/RobotManager.h"
#include "progression/TalentManager.h"

namespace {

eng::RuntimeConfig Assets(bool real) {
  return real ? Harness::DefaultConfig() : SignedInWorld::NoAssets();
}

}  // namespace

MenuWorld::MenuWorld(Options o)
    : SignedInWorld(
          {.content = Harness::WithContent, .config = Assets(o.realAssets), .ads = true}) {
  eng::Runtime& rt = h.rt;
  for (int i = 1; i <= o.robots && !o.realAssets; ++i)
    rt.RegisterSprite("Pic/Robot/" + std::to_string(i), 64, 64);
  for (int i = 1; i <= 7 && !o.realAssets; ++i)
    rt.RegisterSprite("Pic/Mark/" + std::to_string(i), 64, 64);
  for (int i = 1; i <= 9 && !o.realAssets; ++i) {
    rt.RegisterSprite("Pic/Talent/" + std::to_string(i), 64, 64);
    rt.RegisterSprite("Pic/Character/" + std::to_string(i), 64, 64);
  }
  rt.Shared<eng::Settings>().adsTestMode = o.adsTestMode;
  // The builder runs at load, not here, so the three pointers stay null until LoadSceneNow below.
  rt.RegisterScene("MenuTestScene", [this, o](eng::Runtime& r) {
    eng::GameObject& c = r.CreateRoot("Canvas");
    c.SetAnchoredPosition({540, 960});
    c.SetSize({1080, 1920});
    if (o.ads) {
      c.Add<AdIni>().TestMode = o.adsTestMode;
      c.Add<BannerAd>();
      c.Add<AutoBannerAd>();
      c.Add<InterstitialAd>();
      c.Add<RewardAd>();
    }
    DM = &c.Add<DataManager>();
    c.Add<TalentManager>();
    c.Add<RobotManager>();
    c.Add<CharacterManager>();
    eng::GameObject& m = c.AddChild("Menu");
    m.SetSize({1080, 1920});
    canvas = &c;
    menu = &m;
  });
  if (o.mainScene) {
    rt.LoadSceneNow("MainScene");
    canvas = rt.Find("Canvas");
    menu = rt.Find("Menu");
    DM = canvas ? canvas->Get<DataManager>() : nullptr;
    // EXPECT, because gtest's ASSERT macros cannot be used in a constructor; the test carries on
    // with a null DM.
    EXPECT_NE(DM, nullptr) << "MainScene has no data hub on Canvas";
    return;
  }
  rt.LoadSceneNow("MenuTestScene");
}

void MenuWorld::Ready() {
  // Needs a non-null DM. A failed ASSERT leaves this function but not the calling test.
  for (int i = 0; i < 300 && !DM->DataIni; ++i) h.Step();
  ASSERT_TRUE(DM->DataIni) << "the hub never became ready";
  h.Step();
}

eng::GameObject* MenuWorld::Open(const std::string& templatePath) {
  eng::Template* t = h.rt.LoadTemplate(templatePath);
  EXPECT_NE(t, nullptr) << templatePath;
  return t ? h.rt.Spawn(*t, menu) : nullptr;
}

eng::GameObject* MenuWorld::Find(eng::GameObject* root, const std::string& name) {
  // A null or destroyed root is accepted, so the result of a failed Open can be passed straight
  // in.
  if (!root || !root->IsAlive()) return nullptr;
  if (root->Name() == name) return root;
  return root->FindChild(name);
}

std::string MenuWorld::LabelOf(eng::GameObject& button) {
  auto texts = button.GetAllInChildren<eng::Text>();
  return texts.empty() ? std::string() : texts[0]->text;
}
