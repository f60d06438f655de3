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
  // The widgets are shared out between two components: MainSceneUI gets the name, level, score and
  // experience texts, the badges and the bar's fill, while MenuShow gets the text that lies on the
  // bar.
  eng::GameObject& card = menu::Panel(m, "PlayerCard", {0, 290}, {1040, 420});
  ui.Name = &menu::Label(card, "Name", {-170, 140}, {620, 80},
                         {.fontSize = 56, .color = kWhite, .bold = true, .outline = true});
  ui.Name->align = eng::TextAlign::Left;
  ui.Level = &menu::Label(card, "Level", {360, 140}, {260, 80},
                          {.fontSize = 56, .color = kWhite, .bold = true, .outline = true});

  // The left badge is pushed first, so ScoreImage[0] is the one at -420 and ScoreImage[1] the one
  // at 420. Neither gets a picture here.
  for (int i = 0; i < 2; ++i) {
    eng::GameObject& badge = menu::Node(card, i == 0 ? "BadgeLeft" : "BadgeRight",
                                        {i == 0 ? -420.0f : 420.0f, 20}, {130, 130});
    eng::Image& img = badge.Add<eng::Image>();
    img.preserveAspect = true;
    img.raycastTarget = false;
    ui.ScoreImage.push_back(&img);
  }
  // Others collects the fixed captions. The title is pushed before this builder runs, so the order
  // is title, score caption, experience caption.
  ui.Others.push_back(&menu::Label(
      card, "ScoreCaption", {-210, 20}, {200, 70},
      {.text = "最高分", .fontSize = 44, .color = kWhite, .bold = true, .outline = true}));
  ui.Score = &menu::Label(card, "Score", {90, 20}, {420, 90},
                          {.fontSize = 64, .color = kWhite, .bold = true, .outline = true});

  ui.Others.push_back(&menu::Label(
      card, "ExpCaption", {-430, -75}, {160, 60},
      {.text = "经验", .fontSize = 42, .color = kWhite, .bold = true, .outline = true}));
  ui.Exp = &menu::Label(card, "Exp", {360, -75}, {300, 60},
                        {.fontSize = 42, .color = kWhite, .bold = true, .outline = true});
  eng::GameObject& track = menu::Node(card, "ExpBar", {0, -140}, {MainSceneUI::BarWidth, 70});
  menu::AddPicture(track, {.path = "Pic/UI/Bar",
                           .fallback = eng::Color{0.15f, 0.15f, 0.3f, 1},
                           .slice = 18,
                           .clicks = false});
  // The fill starts with width 0, an empty bar. Its x of -500 is a plain number and does not
  // follow BarWidth, so look at both when the bar's width changes.
  eng::GameObject& fill = menu::Node(track, "ExpFill", {-500, 0}, {0, 70});
  menu::AddPicture(fill, {.path = "Pic/UI/BarFill",
                          .fallback = eng::Color{0.3f, 0.9f, 0.5f, 1},
                          .slice = 18,
                          .clicks = false});
  ui.ChangeTrans = &fill;
  // Added after the fill, so the text stays readable on top of it however far the bar has grown.
  show.ExpNeed = &menu::Label(track, "ExpNeed", {0, 2}, {900, 60},
                              {.fontSize = 38, .color = kWhite, .bold = true, .outline = true});
}

// Souls and starlight in two pills above the card (the top-right corner stays free).
void BuildCurrencyBar(eng::GameObject& m, menu::MenuShow& show) {
  // Builds one pill and returns its value text, which is the part that changes later. At x = -265
  // and 265 the 460-wide pills span 35 to 495 on either side of the middle, leaving a gap of 70.
  // The lambda refers to the menu object but is used only inside this function.
  auto pill = [&m](const std::string& name, const std::string& icon, eng::Color tint, float x) {
    eng::GameObject& p = menu::Panel(m, name, {x, 575}, {460, 96}, menu::Shade::kDark);
    eng::Image& i = menu::AddPicture(menu::Node(p, "Icon", {-180, 0}, {76, 76}),
                                     {.path = icon, .fallback = tint});
    i.preserveAspect = true;
    i.raycastTarget = false;
    // The panel's own image gives up its raycast as well as the icon's, so the pill's plate does
    // not catch clicks.
    p.Get<eng::Image>()->raycastTarget = false;
    eng::Text& t = menu::Label(p, "Value", {40, 0}, {340, 80},
                               {.fontSize = 46, .color = kWhite, .bold = true, .outline = true});
    // Amounts can grow long; the text is shortened rather than running past its 340 units.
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
      &menu::TextButton(m, "StartGame", {0, -10}, {660, 190},
                        {.picture = "Pic/UI/ButtonGreen", .label = "开始游戏", .fontSize = 80});
  // The sign is a child of the button, so it moves with it. Its raycast is off below, which leaves
  // a press on the arrow to the button.
  eng::GameObject& play = menu::Node(ui.StartGame->Object(), "Play", {-235, 4}, {96, 96});
  ui.StartGamePic = &menu::AddPicture(play, {.path = "Pic/UI/Arrow", .fallback = kWhite});
  ui.StartGamePic->preserveAspect = true;
  ui.StartGamePic->raycastTarget = false;
  const eng::Vec2 size{320, 130};
  // Turns a grid cell into a position: columns 0 to 2 give x = -345, 0, 345 and rows 0 to 2 give y
  // = -230, -390, -550, so at(2, 1) is (345, -390). Buttons of 320 by 130 then stand 25 apart
  // sideways and 30 apart in height.
  auto at = [](int col, int row) { return eng::Vec2{(col - 1) * 345.0f, -230 - row * 160.0f}; };
  // Place and creation order are independent from here on: at() picks the cell, while the sequence
  // of calls sets the order of the siblings. The nine calls fill each cell once, and none of them
  // sets a handler.
  ui.SearchRank =
      &menu::TextButton(m, "SearchRank", at(1, 1), size,
                        {.picture = "Pic/UI/ButtonBlue", .label = "排行榜", .fontSize = 52});
  ui.LogOut =
      &menu::TextButton(m, "LogOut", at(2, 2), size,
                        {.picture = "Pic/UI/ButtonRed", .label = "退出登录", .fontSize = 48});
  ui.OpenRobotShow =
      &menu::TextButton(m, "OpenRobotShow", at(1, 0), size,
                        {.picture = "Pic/UI/ButtonBlue", .label = "机器人", .fontSize = 52});
  ui.FeedShow =
      &menu::TextButton(m, "FeedShow", at(0, 2), size,
                        {.picture = "Pic/UI/ButtonOrange", .label = "玩家社区", .fontSize = 48});
  ui.IntroductionShow =
      &menu::TextButton(m, "IntroductionShow", at(2, 1), size,
                        {.picture = "Pic/UI/ButtonOrange", .label = "玩法介绍", .fontSize = 48});
  ui.OpenTalentShow =
      &menu::TextButton(m, "OpenTalentShow", at(0, 0), size,
                        {.picture = "Pic/UI/ButtonBlue", .label = "天赋", .fontSize = 52});
  ui.OpenCharacterShow =
      &menu::TextButton(m, "OpenCharacterShow", at(2, 0), size,
                        {.picture = "Pic/UI/ButtonBlue", .label = "角色", .fontSize = 52});
  ui.OpenRegister =
      &menu::TextButton(m, "OpenRegister", at(0, 1), size,
                        {.picture = "Pic/UI/ButtonGreen", .label = "每日签到", .fontSize = 48});
  ui.NoticeShow =
      &menu::TextButton(m, "NoticeShow", at(1, 2), size,
                        {.picture = "Pic/UI/ButtonOrange", .label = "公告", .fontSize = 52});
  // Both dots hang on buttons made above, so these lines have to come after the buttons are stored
  // in ui.
  show.RegisterDot = &menu::RedDot(ui.OpenRegister->Object());
  show.TalentDot = &menu::RedDot(ui.OpenTalentShow->Object());
}

// Shown until the player's data is ready; says why it waits and offers a way on.
void BuildLoadingCover(eng::GameObject& m, MainSceneUI& ui) {
  // The cover has the size of the canvas and its picture takes raycasts, so the menu beneath
  // cannot be pressed while it is shown.
  eng::GameObject& cover = menu::Node(m, "Loading", {0, 0}, {1080, 1920});
  menu::AddPicture(cover, {.path = "Pic/UI/Cover", .fallback = eng::Color{0.15f, 0.2f, 0.45f, 1}})
      .raycastTarget = true;
  menu::AddPicture(menu::Node(cover, "Logo", {0, 420}, {420, 420}),
                   {.path = "Pic/UI/Logo", .fallback = menu::kGold})
      .preserveAspect = true;
  menu::Label(
      cover, "Title", {0, 120}, {900, 140},
      {.text = "灵魂爆破", .fontSize = 110, .color = kWhite, .bold = true, .outline = true});
  eng::GameObject& box = menu::Panel(cover, "Box", {0, -230}, {900, 330}, menu::Shade::kDark);
  eng::GameObject& spin = menu::Node(box, "Spinner", {0, 92}, {100, 100});
  menu::Spinner& spinner = spin.Add<menu::Spinner>();
  for (int i = 0; i < menu::Spinner::Dots; ++i) {
    // The dots stand evenly on a circle of radius 38. Sine gives x and cosine gives y, so dot 0 is
    // at the top, (0, 38), and the following ones run clockwise; a quarter turn is (38, 0).
    const float a = 6.2831853f * static_cast<float>(i) / menu::Spinner::Dots;
    eng::GameObject& dot = menu::Node(spin, "Dot", {38 * std::sin(a), 38 * std::cos(a)}, {18, 18});
    eng::Image& img = dot.Add<eng::Image>();
    img.color = kWhite;
    // Half of the dot's 18 units, which makes the square image round.
    img.cornerRadius = 9;
    img.raycastTarget = false;
    // The order of the list is the order around the circle, starting at the top.
    spinner.Dot.push_back(&img);
  }
  ui.LoadingText = &menu::Label(
      box, "Text", {0, -45}, {860, 220},
      {.text = "玩家数据加载中……", .fontSize = 46, .color = kWhite, .bold = true, .outline = true});
  ui.RetryLoad =
      &menu::TextButton(cover, "RetryLoad", {-200, -510}, {340, 140},
                        {.picture = "Pic/UI/ButtonGreen", .label = "重试", .fontSize = 56});
  ui.BackToLogin =
      &menu::TextButton(cover, "BackToLogin", {200, -510}, {340, 140},
                        {.picture = "Pic/UI/ButtonRed", .label = "返回登录", .fontSize = 52});
  // Both ways out start hidden, so at first the cover shows just the spinner and its text.
  ui.RetryLoad->Object().SetActive(false);
  ui.BackToLogin->Object().SetActive(false);
  ui.Loading = &cover;
}

// Data, list owners and ads sit on the canvas, while the visible menu is a child node with its own
// two components. The pieces are created from back to front, since a later sibling lies over an
// earlier one.
void BuildMainScene(eng::Runtime& rt) {
  eng::GameObject& canvas = rt.CreateRoot("Canvas");
  canvas.SetAnchoredPosition({rt.ScreenWidth() / 2.0f, rt.ScreenHeight() / 2.0f});
  canvas.SetSize({1080, 1920});
  // The test mode is set before the ad components are added, so it is already in place when they
  // are created.
  canvas.Add<AdIni>().TestMode = rt.Shared<eng::Settings>().adsTestMode;
  canvas.Add<BannerAd>();
  canvas.Add<AutoBannerAd>();
  canvas.Add<InterstitialAd>();
  canvas.Add<RewardAd>();
  // The reference is kept because the hub is used twice below: the menu gets a pointer to it, and
  // it gets its notice label once the menu exists.
  DataManager& dm = canvas.Add<DataManager>();
  canvas.Add<TalentManager>();
  canvas.Add<RobotManager>();
  canvas.Add<CharacterManager>();
  AddMusic(canvas);

  eng::GameObject& m = menu::Node(canvas, "Menu", {0, 0}, {1080, 1920});
  MainSceneUI& ui = m.Add<MainSceneUI>();
  ui.DM = &dm;
  menu::AddPicture(
      menu::Node(m, "Background", {0, 0}, {1080, 1920}),
      {.path = "Pic/UI/Cover", .fallback = eng::Color{0.2f, 0.3f, 0.6f, 1}, .clicks = false});
  menu::AddPicture(menu::Node(m, "Logo", {-330, 760}, {230, 230}),
                   {.path = "Pic/UI/Logo", .fallback = menu::kGold})
      .preserveAspect = true;
  ui.Others.push_back(&menu::Label(
      m, "Title", {90, 760}, {640, 140},
      {.text = "灵魂爆破", .fontSize = 104, .color = kWhite, .bold = true, .outline = true}));
  // MenuShow and MainSceneUI are both created before the builders run, because the builders store
  // their widgets straight into the fields of the two.
  menu::MenuShow& show = m.Add<menu::MenuShow>();
  show.UI = &ui;
  BuildCurrencyBar(m, show);
  BuildPlayerCard(m, ui, show);
  BuildButtons(m, ui, show);
  AddSettingsButton(m);
  // The label belongs to the menu node although the hub on the canvas holds the pointer, so it is
  // hidden under the loading cover too.
  dm.Label =
      &menu::Label(m, "NoticeLabel", {0, -720}, {1000, 60},
                   {.fontSize = 40, .color = {1, 0.35f, 0.3f, 1}, .bold = true, .outline = true});
  // Has to stay the last piece of the menu; anything added after it would show through on top of
  // the cover.
  BuildLoadingCover(m, ui);
}

}  // namespace

void RegisterMainScene(eng::Runtime& rt) {
  rt.RegisterScene("MainScene", BuildMainScene);
}
