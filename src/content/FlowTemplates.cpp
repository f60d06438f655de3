// The stage reward screen and the end screen, laid out for a 1080 × 1920 portrait screen.
//
// "Prefabs/GameStage": the run's score, row strength, damage and growth factor; three reward
// cells "Reward1".."Reward3" (Id 1, 2, 3: an image with a name text and a value text, the
// whole cell a button); "ConfirmButton" and "ExitButton".
// "Prefabs/GameEnd": score, experience and souls each between two badges, the revive count, a
// hint line; "ReviveButton" and "CloseButton".

#include <array>
#include <string>

#include "content/Content.h"
#include "content/MenuWidgets.h"
#include "content/Presentation.h"
#include "flow/GameEnd.h"
#include "flow/GameStage.h"
#include "flow/GameStageReward.h"
#include "platform/ui.h"

namespace {

using menu::kGold;
using menu::kInk;
using menu::Label;
using menu::Node;

constexpr eng::Color kCellBack{0.93f, 0.93f, 0.97f, 1};  // a cell without its picture

// A caption on the left and its value text on the right; returns the value text.
eng::Text& StatLine(eng::GameObject& panel, const std::string& name, const std::string& caption,
                    float y) {
  Label(panel, name + "Caption", {-210, y}, {400, 70},
        {.text = caption, .fontSize = 46, .bold = true});
  return Label(panel, name, {190, y}, {420, 70}, {.fontSize = 50, .bold = true});
}

// A reward cell: its own image is the rim that the screen tints (green when chosen, else
// white), a face inset on it, the reward's icon, the name and value texts (texts 0 and 1) and
// the chosen badge; beside it on the panel, a hint of which way is better.
eng::GameObject& RewardCell(eng::GameObject& panel, GameStage& screen, int id, float y) {
  static const char* const kIcon[3] = {"Pic/Talent/7", "Pic/Talent/5", "Pic/Block/1"};
  const eng::Vec2 size{820, 190};
  eng::GameObject& cell = Node(panel, "Reward" + std::to_string(id), {0, y}, size);
  eng::Image& rim = cell.Add<eng::Image>();
  rim.cornerRadius = 34;
  auto& reward = cell.Add<GameStageReward>();
  reward.MyGS = &screen;
  reward.Id = id;
  cell.Add<eng::Button>().onClick = [&reward] { reward.ChooseThis(); };
  eng::GameObject& face = Node(cell, "Face", {0, 0}, {size.x - 16, size.y - 16});
  eng::Image& faceImg = face.Add<eng::Image>();
  faceImg.color = kCellBack;
  faceImg.cornerRadius = 28;
  faceImg.raycastTarget = false;
  eng::GameObject& icon = Node(cell, "Icon", {-340, 0}, {120, 120});
  eng::Image& iconImg =
      menu::AddPicture(icon, {.path = kIcon[id - 1], .fallback = eng::Color{0.6f, 0.6f, 0.8f, 1}});
  iconImg.preserveAspect = true;
  iconImg.raycastTarget = false;
  // Text 0 names the reward, text 1 shows its factor.
  Label(cell, "Name", {-70, 0}, {400, 90}, {.fontSize = 46, .bold = true, .ellipsis = true});
  Label(cell, "Value", {250, 14}, {300, 80},
        {.fontSize = 56, .color = {0.85f, 0.25f, 0.1f, 1}, .bold = true});
  // Which way is better, on the panel over the cell: the cell keeps exactly its two texts.
  const bool higher = id == 1;
  Label(panel, "Better" + std::to_string(id), {250, y - 52}, {300, 50},
        {.text = higher ? "越高越好" : "越低越好",
         .fontSize = 32,
         .color = higher ? eng::Color{0.15f, 0.55f, 0.25f, 1} : eng::Color{0.2f, 0.4f, 0.75f, 1}});
  eng::GameObject& chosen = Node(cell, "Chosen", {size.x / 2 - 30, size.y / 2 - 30}, {72, 72});
  menu::AddPicture(
      chosen,
      {.path = "Pic/UI/Check", .fallback = eng::Color{0.2f, 0.75f, 0.3f, 1}, .clicks = false});
  chosen.SetActive(false);
  return chosen;
}

void BuildGameStage(eng::GameObject& root) {
  root.SetName("GameStage");
  menu::DimRoot(root);
  auto& screen = root.Add<GameStage>();
  auto& show = root.Add<menu::StageScreenShow>();
  eng::GameObject& panel = menu::Panel(root, "Panel", {0, 0}, {960, 1540});
  menu::Pop(panel);

  // The title is written when the screen opens: a reached goal or a revive.
  show.Title =
      &Label(panel, "Title", {0, 660}, {800, 100},
             {.text = "达成目标！", .fontSize = 72, .color = kGold, .bold = true, .outline = true});
  screen.Score = &StatLine(panel, "Score", "当前分数", 530);
  screen.MultipleRate = &StatLine(panel, "MultipleRate", "仆从生命", 450);
  screen.Damage = &StatLine(panel, "Damage", "玩家伤害", 370);
  screen.BlockMultipleRate = &StatLine(panel, "BlockMultipleRate", "增强速率", 290);

  Label(panel, "Hint", {0, 190}, {800, 70}, {.text = "选择一项奖励", .fontSize = 44});
  show.Chosen[0] = &RewardCell(panel, screen, 1, 50);
  show.Chosen[1] = &RewardCell(panel, screen, 2, -170);
  show.Chosen[2] = &RewardCell(panel, screen, 3, -390);

  eng::Button& confirm =
      menu::TextButton(panel, "ConfirmButton", {-220, -630}, {380, 140},
                       {.picture = "Pic/UI/ButtonGreen", .label = "确认", .fontSize = 56});
  confirm.onClick = [&screen] { screen.DoConfirm(); };
  screen.ConfirmButton = &confirm;
  menu::TextButton(panel, "ExitButton", {220, -630}, {380, 140},
                   {.picture = "Pic/UI/ButtonRed", .label = "结束本局", .fontSize = 56})
      .onClick = [&screen] { screen.Exit(); };
}

// A row of the end screen: badge, caption, value, badge; returns the value text.
eng::Text& BadgeLine(eng::GameObject& panel, std::array<eng::Image*, 2>& pair,
                     const std::string& name, const std::string& caption, float y) {
  for (int i = 0; i < 2; ++i) {
    eng::GameObject& badge =
        Node(panel, name + "Badge" + std::to_string(i), {i == 0 ? -370.0f : 370.0f, y}, {130, 130});
    eng::Image& image = badge.Add<eng::Image>();
    image.color = {1, 1, 1, 1};
    image.preserveAspect = true;
    image.raycastTarget = false;
    pair[i] = &image;
  }
  Label(panel, name + "Caption", {-170, y}, {220, 80},
        {.text = caption, .fontSize = 46, .bold = true});
  return Label(panel, name, {110, y}, {380, 80}, {.fontSize = 54, .bold = true});
}

void BuildGameEnd(eng::GameObject& root) {
  root.SetName("GameEnd");
  menu::DimRoot(root);
  auto& screen = root.Add<GameEnd>();
  auto& show = root.Add<menu::EndScreenShow>();
  eng::GameObject& panel = menu::Panel(root, "Panel", {0, 0}, {960, 1400});
  menu::Pop(panel);

  Label(panel, "Title", {0, 590}, {800, 110},
        {.text = "游戏结束", .fontSize = 76, .color = kGold, .bold = true, .outline = true});
  // Shown when the run beats the best score (decided when the screen opens).
  eng::GameObject& best = Node(panel, "NewBest", {0, 505}, {420, 70});
  eng::Image& ribbon = best.Add<eng::Image>();
  ribbon.color = {0.9f, 0.25f, 0.2f, 1};
  ribbon.cornerRadius = 35;
  ribbon.raycastTarget = false;
  Label(best, "Text", {0, 2}, {420, 70},
        {.text = "新纪录！", .fontSize = 46, .color = {1, 1, 1, 1}, .bold = true, .outline = true});
  best.SetActive(false);
  show.NewBest = &best;
  screen.Score = &BadgeLine(panel, screen.ScoreImage, "Score", "分数", 410);
  screen.Exp = &BadgeLine(panel, screen.ExpImage, "Exp", "经验", 245);
  screen.Money = &BadgeLine(panel, screen.MoneyImage, "Money", "灵魂", 80);

  Label(panel, "ReviveCaption", {-170, -75}, {300, 80},
        {.text = "复活次数", .fontSize = 46, .bold = true});
  screen.Revive = &Label(panel, "Revive", {110, -75}, {380, 80},
                         {.text = "0 / 4", .fontSize = 54, .bold = true});
  screen.Tips = &Label(panel, "Tips", {0, -245}, {880, 160},
                       {.text = "第1次复活免费\n第2、3次复活观看广告，第4次复活观看视频",
                        .fontSize = 38,
                        .color = {0.35f, 0.33f, 0.45f, 1}});

  eng::Button& revive =
      menu::TextButton(panel, "ReviveButton", {-220, -520}, {380, 140},
                       {.picture = "Pic/UI/ButtonGreen", .label = "复活", .fontSize = 58});
  revive.onClick = [&screen] { screen.DoRevive(); };
  screen.ReviveButton = &revive;
  menu::TextButton(panel, "CloseButton", {220, -520}, {380, 140},
                   {.picture = "Pic/UI/ButtonOrange", .label = "结算", .fontSize = 58})
      .onClick = [&screen] { screen.DoClose(); };
}

}  // namespace

void RegisterFlowTemplates(eng::Runtime& rt) {
  rt.RegisterTemplate("Prefabs/GameStage", BuildGameStage);
  rt.RegisterTemplate("Prefabs/GameEnd", BuildGameEnd);
}
