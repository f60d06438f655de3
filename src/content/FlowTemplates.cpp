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
  Label(panel, name + "Caption", caption, 46, {-210, y}, {400, 70}, kInk, true);
  return Label(panel, name, "", 50, {190, y}, {420, 70}, kInk, true);
}

void RewardCell(eng::GameObject& panel, GameStage& screen, int id, float y) {
  eng::GameObject& cell = Node(panel, "Reward" + std::to_string(id), {0, y}, {820, 190});
  menu::Picture(cell, "Pic/UI/Cell", kCellBack, 40);
  auto& reward = cell.Add<GameStageReward>();
  reward.MyGS = &screen;
  reward.Id = id;
  cell.Add<eng::Button>().onClick = [&reward] { reward.ChooseThis(); };
  // Text 0 names the reward, text 1 shows its factor.
  Label(cell, "Name", "", 48, {-140, 0}, {480, 90}, kInk, true);
  Label(cell, "Value", "", 56, {250, 0}, {300, 90}, {0.85f, 0.25f, 0.1f, 1}, true);
}

void BuildGameStage(eng::GameObject& root) {
  root.SetName("GameStage");
  menu::DimRoot(root);
  auto& screen = root.Add<GameStage>();
  eng::GameObject& panel = menu::Panel(root, "Panel", {0, 0}, {960, 1540});

  Label(panel, "Title", "达成目标!", 72, {0, 660}, {800, 100}, kGold, true, true);
  screen.Score = &StatLine(panel, "Score", "当前分数", 530);
  screen.MultipleRate = &StatLine(panel, "MultipleRate", "仆从生命", 450);
  screen.Damage = &StatLine(panel, "Damage", "玩家伤害", 370);
  screen.BlockMultipleRate = &StatLine(panel, "BlockMultipleRate", "增强速率", 290);

  Label(panel, "Hint", "选择一项奖励", 44, {0, 190}, {800, 70}, kInk);
  RewardCell(panel, screen, 1, 50);
  RewardCell(panel, screen, 2, -170);
  RewardCell(panel, screen, 3, -390);

  eng::Button& confirm = menu::TextButton(panel, "ConfirmButton", "Pic/UI/ButtonGreen", "确认", 56,
                                          {-220, -630}, {380, 140});
  confirm.onClick = [&screen] { screen.DoConfirm(); };
  screen.ConfirmButton = &confirm;
  menu::TextButton(panel, "ExitButton", "Pic/UI/ButtonRed", "结束本局", 56, {220, -630}, {380, 140})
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
  Label(panel, name + "Caption", caption, 46, {-170, y}, {220, 80}, kInk, true);
  return Label(panel, name, "", 54, {110, y}, {380, 80}, kInk, true);
}

void BuildGameEnd(eng::GameObject& root) {
  root.SetName("GameEnd");
  menu::DimRoot(root);
  auto& screen = root.Add<GameEnd>();
  eng::GameObject& panel = menu::Panel(root, "Panel", {0, 0}, {960, 1400});

  Label(panel, "Title", "游戏结束", 76, {0, 590}, {800, 110}, kGold, true, true);
  screen.Score = &BadgeLine(panel, screen.ScoreImage, "Score", "分数", 410);
  screen.Exp = &BadgeLine(panel, screen.ExpImage, "Exp", "经验", 245);
  screen.Money = &BadgeLine(panel, screen.MoneyImage, "Money", "灵魂", 80);

  Label(panel, "ReviveCaption", "复活次数", 46, {-170, -75}, {300, 80}, kInk, true);
  screen.Revive = &Label(panel, "Revive", "0 / 4", 54, {110, -75}, {380, 80}, kInk, true);
  screen.Tips = &Label(panel, "Tips", "第1次复活免费\n第2、3次复活观看广告，第4次复活观看视频", 38,
                       {0, -245}, {880, 160}, {0.35f, 0.33f, 0.45f, 1});

  eng::Button& revive = menu::TextButton(panel, "ReviveButton", "Pic/UI/ButtonGreen", "复活", 58,
                                         {-220, -520}, {380, 140});
  revive.onClick = [&screen] { screen.DoRevive(); };
  screen.ReviveButton = &revive;
  menu::TextButton(panel, "CloseButton", "Pic/UI/ButtonOrange", "结算", 58, {220, -520}, {380, 140})
      .onClick = [&screen] { screen.DoClose(); };
}

}  // namespace

void RegisterFlowTemplates(eng::Runtime& rt) {
  rt.RegisterTemplate("Prefabs/GameStage", BuildGameStage);
  rt.RegisterTemplate("Prefabs/GameEnd", BuildGameEnd);
}
