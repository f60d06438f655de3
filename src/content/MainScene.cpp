// "MainScene": the root UI object "Canvas" with the data hub, the list owners and the ad
// placements, and under it the main menu with its buttons, the hub's notice label and the
// loading cover.
#include <cmath>

#include "ads/AdIni.h"
#include "ads/AutoBannerAd.h"
#include "ads/BannerAd.h"
#include "ads/InterstitialAd.h"
#include "ads/RewardAd.h"
#include "content/Content.h"
#include "content/MenuWidgets.h"
#include "content/Presentation.h"
#include "data/DataManager.h"
#include "frontend/MainSceneUI.h"
#include "platform/settings.h"
#include "progression/CharacterManager.h"
#include "progression/RobotManager.h"
#include "progression/TalentManager.h"

using menu::kInk;
using menu::kWhite;

namespace {

// The player's card: name and level, highest score between its two badges, experience bar.
void BuildPlayerCard(eng::GameObject& m, MainSceneUI& ui, menu::MenuShow& show) {
  eng::GameObject& card = menu::Panel(m, "PlayerCard", {0, 290}, {1040, 420});
  ui.Name = &menu::Label(card, "Name", "", 56, {-170, 140}, {620, 80}, kWhite, true, true);
  ui.Name->align = eng::TextAlign::Left;
  ui.Level = &menu::Label(card, "Level", "", 56, {360, 140}, {260, 80}, kWhite, true, true);

  for (int i = 0; i < 2; ++i) {
    eng::GameObject& badge = menu::Node(card, i == 0 ? "BadgeLeft" : "BadgeRight",
                                        {i == 0 ? -420.0f : 420.0f, 20}, {130, 130});
    eng::Image& img = badge.Add<eng::Image>();
    img.preserveAspect = true;
    img.raycastTarget = false;
    ui.ScoreImage.push_back(&img);
  }
  ui.Others.push_back(
      &menu::Label(card, "ScoreCaption", "最高分", 44, {-210, 20}, {200, 70}, kWhite, true, true));
  ui.Score = &menu::Label(card, "Score", "", 64, {90, 20}, {420, 90}, kWhite, true, true);

  ui.Others.push_back(
      &menu::Label(card, "ExpCaption", "经验", 42, {-430, -75}, {160, 60}, kWhite, true, true));
  ui.Exp = &menu::Label(card, "Exp", "", 42, {360, -75}, {300, 60}, kWhite, true, true);
  eng::GameObject& track = menu::Node(card, "ExpBar", {0, -140}, {MainSceneUI::BarWidth, 70});
  menu::Picture(track, "Pic/UI/Bar", {0.15f, 0.15f, 0.3f, 1}, 18).raycastTarget = false;
  eng::GameObject& fill = menu::Node(track, "ExpFill", {-500, 0}, {0, 70});
  menu::Picture(fill, "Pic/UI/BarFill", {0.3f, 0.9f, 0.5f, 1}, 18).raycastTarget = false;
  ui.ChangeTrans = &fill;
  show.ExpNeed = &menu::Label(track, "ExpNeed", "", 38, {0, 2}, {900, 60}, kWhite, true, true);
}

// Souls and starlight in two pills above the card (the top-right corner stays free).
void BuildCurrencyBar(eng::GameObject& m, menu::MenuShow& show) {
  auto pill = [&m](const std::string& name, const std::string& icon, eng::Color tint, float x) {
    eng::GameObject& p = menu::Panel(m, name, {x, 575}, {460, 96}, true);
    eng::Image& i = menu::Picture(menu::Node(p, "Icon", {-180, 0}, {76, 76}), icon, tint);
    i.preserveAspect = true;
    i.raycastTarget = false;
    p.Get<eng::Image>()->raycastTarget = false;
    eng::Text& t = menu::Label(p, "Value", "", 46, {40, 0}, {340, 80}, kWhite, true, true);
    t.ellipsis = true;
    return &t;
  };
  show.Souls = pill("Souls", "Pic/UI/Soul", {0.5f, 0.4f, 1, 1}, -265);
  show.Starlight = pill("Starlight", "Pic/UI/Star", menu::kGold, 265);
}

// The nine menu buttons, created in the menu's order; laid out as the big start button and
// a grid of three by three with the notice board.
void BuildButtons(eng::GameObject& m, MainSceneUI& ui, menu::MenuShow& show) {
  // The start button in the others' style; its play sign takes the menu's cycling colour.
  ui.StartGame =
      &menu::TextButton(m, "StartGame", "Pic/UI/ButtonGreen", "开始游戏", 80, {0, -10}, {660, 190});
  eng::GameObject& play = menu::Node(ui.StartGame->Object(), "Play", {-235, 4}, {96, 96});
  ui.StartGamePic = &menu::Picture(play, "Pic/UI/Arrow", kWhite);
  ui.StartGamePic->preserveAspect = true;
  ui.StartGamePic->raycastTarget = false;
  const eng::Vec2 size{320, 130};
  auto at = [](int col, int row) { return eng::Vec2{(col - 1) * 345.0f, -230 - row * 160.0f}; };
  ui.SearchRank =
      &menu::TextButton(m, "SearchRank", "Pic/UI/ButtonBlue", "排行榜", 52, at(1, 1), size);
  ui.LogOut = &menu::TextButton(m, "LogOut", "Pic/UI/ButtonRed", "退出登录", 48, at(2, 2), size);
  ui.OpenRobotShow =
      &menu::TextButton(m, "OpenRobotShow", "Pic/UI/ButtonBlue", "机器人", 52, at(1, 0), size);
  ui.FeedShow =
      &menu::TextButton(m, "FeedShow", "Pic/UI/ButtonOrange", "玩家社区", 48, at(0, 2), size);
  ui.IntroductionShow = &menu::TextButton(m, "IntroductionShow", "Pic/UI/ButtonOrange", "玩法介绍",
                                          48, at(2, 1), size);
  ui.OpenTalentShow =
      &menu::TextButton(m, "OpenTalentShow", "Pic/UI/ButtonBlue", "天赋", 52, at(0, 0), size);
  ui.OpenCharacterShow =
      &menu::TextButton(m, "OpenCharacterShow", "Pic/UI/ButtonBlue", "角色", 52, at(2, 0), size);
  ui.OpenRegister =
      &menu::TextButton(m, "OpenRegister", "Pic/UI/ButtonGreen", "每日签到", 48, at(0, 1), size);
  ui.NoticeShow =
      &menu::TextButton(m, "NoticeShow", "Pic/UI/ButtonOrange", "公告", 52, at(1, 2), size);
  show.RegisterDot = &menu::RedDot(ui.OpenRegister->Object());
  show.TalentDot = &menu::RedDot(ui.OpenTalentShow->Object());
}

// Shown until the player's data is ready; says why it waits and offers a way on.
void BuildLoadingCover(eng::GameObject& m, MainSceneUI& ui) {
  eng::GameObject& cover = menu::Node(m, "Loading", {0, 0}, {1080, 1920});
  menu::Picture(cover, "Pic/UI/Cover", {0.15f, 0.2f, 0.45f, 1}).raycastTarget = true;
  menu::Picture(menu::Node(cover, "Logo", {0, 420}, {420, 420}), "Pic/UI/Logo", menu::kGold)
      .preserveAspect = true;
  menu::Label(cover, "Title", "灵魂爆破", 110, {0, 120}, {900, 140}, kWhite, true, true);
  eng::GameObject& box = menu::Panel(cover, "Box", {0, -230}, {900, 330}, true);
  eng::GameObject& spin = menu::Node(box, "Spinner", {0, 92}, {100, 100});
  menu::Spinner& spinner = spin.Add<menu::Spinner>();
  for (int i = 0; i < menu::Spinner::Dots; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / menu::Spinner::Dots;
    eng::GameObject& dot = menu::Node(spin, "Dot", {38 * std::sin(a), 38 * std::cos(a)}, {18, 18});
    eng::Image& img = dot.Add<eng::Image>();
    img.color = kWhite;
    img.cornerRadius = 9;
    img.raycastTarget = false;
    spinner.Dot.push_back(&img);
  }
  ui.LoadingText =
      &menu::Label(box, "Text", "玩家数据加载中……", 46, {0, -45}, {860, 220}, kWhite, true, true);
  ui.RetryLoad = &menu::TextButton(cover, "RetryLoad", "Pic/UI/ButtonGreen", "重试", 56,
                                   {-200, -510}, {340, 140});
  ui.BackToLogin = &menu::TextButton(cover, "BackToLogin", "Pic/UI/ButtonRed", "返回登录", 52,
                                     {200, -510}, {340, 140});
  ui.RetryLoad->Object().SetActive(false);
  ui.BackToLogin->Object().SetActive(false);
  ui.Loading = &cover;
}

void BuildMainScene(eng::Runtime& rt) {
  eng::GameObject& canvas = rt.CreateRoot("Canvas");
  canvas.SetAnchoredPosition({rt.ScreenWidth() / 2.0f, rt.ScreenHeight() / 2.0f});
  canvas.SetSize({1080, 1920});
  canvas.Add<AdIni>().TestMode = rt.Shared<eng::Settings>().adsTestMode;
  canvas.Add<BannerAd>();
  canvas.Add<AutoBannerAd>();
  canvas.Add<InterstitialAd>();
  canvas.Add<RewardAd>();
  DataManager& dm = canvas.Add<DataManager>();
  canvas.Add<TalentManager>();
  canvas.Add<RobotManager>();
  canvas.Add<CharacterManager>();
  AddMusic(canvas);

  eng::GameObject& m = menu::Node(canvas, "Menu", {0, 0}, {1080, 1920});
  MainSceneUI& ui = m.Add<MainSceneUI>();
  ui.DM = &dm;
  menu::Picture(menu::Node(m, "Background", {0, 0}, {1080, 1920}), "Pic/UI/Cover",
                {0.2f, 0.3f, 0.6f, 1})
      .raycastTarget = false;
  menu::Picture(menu::Node(m, "Logo", {-330, 760}, {230, 230}), "Pic/UI/Logo", menu::kGold)
      .preserveAspect = true;
  ui.Others.push_back(
      &menu::Label(m, "Title", "灵魂爆破", 104, {90, 760}, {640, 140}, kWhite, true, true));
  menu::MenuShow& show = m.Add<menu::MenuShow>();
  show.UI = &ui;
  BuildCurrencyBar(m, show);
  BuildPlayerCard(m, ui, show);
  BuildButtons(m, ui, show);
  AddSettingsButton(m);
  dm.Label = &menu::Label(m, "NoticeLabel", "", 40, {0, -720}, {1000, 60}, {1, 0.35f, 0.3f, 1},
                          true, true);
  BuildLoadingCover(m, ui);
}

}  // namespace

void RegisterMainScene(eng::Runtime& rt) {
  rt.RegisterScene("MainScene", BuildMainScene);
}
