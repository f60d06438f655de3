// The screens of the main menu: difficulty, talents, robots, characters, sign-in, ranking and
// the introduction. Where a screen takes its texts or buttons by hierarchy index, the order in
// which the pieces are added below is that index order.
#include "content/Content.h"
#include "content/MenuWidgets.h"
#include "content/Presentation.h"
#include "flow/SetDifficulty.h"
#include "frontend/UIControl.h"
#include "progression/CharacterModel.h"
#include "progression/CreateCharacterModel.h"
#include "progression/CreateRobotModel.h"
#include "progression/CreateTalentModel.h"
#include "progression/RankingControl.h"
#include "progression/RegisterManager.h"
#include "progression/RobotModel.h"
#include "progression/TalentIntro.h"
#include "progression/TalentModel.h"

using menu::kInk;
using menu::kWhite;

namespace {

// ---------------------------------------------------------------- difficulty
void BuildSetDifficulty(eng::GameObject& root) {
  menu::DimRoot(root);
  // The handlers below copy this pointer. Capturing the local variable by reference would leave
  // them with a dangling reference once the builder returns. The buttons are children of the
  // object that carries the component, as on the other screens here.
  SetDifficulty* sd = &root.Add<SetDifficulty>();
  eng::GameObject& p = menu::Panel(root, "Panel", {0, 0}, {1000, 1640});
  menu::Pop(p);

  // The title takes text index 0 although it never changes, so the three setting lines start at 1.
  // A text inserted anywhere before Level shifts the indexes of those after it.
  menu::Label(p, "Title", {0, 720}, {800, 100},
              {.text = "难度设置", .fontSize = 72, .bold = true});  // T0
  // Three setting rows: decrease button, line (T1..T3), increase button (B0..B5).
  const float rows[3] = {480, 270, 60};
  // Both arrays follow the order of the rows. Row i has buttons 2i and 2i + 1 and text i + 1: for
  // i = 1 these are buttons 2 and 3, text 2, MinusBlockMultipleRate and AddBlockMultipleRate.
  const std::function<void()> minus[3] = {[sd] { sd->MinusBlockSpawnRate(); },
                                          [sd] { sd->MinusBlockMultipleRate(); },
                                          [sd] { sd->MinusBlockIni(); }};
  const std::function<void()> plus[3] = {[sd] { sd->AddBlockSpawnRate(); },
                                         [sd] { sd->AddBlockMultipleRate(); },
                                         [sd] { sd->AddBlockIni(); }};
  for (int i = 0; i < 3; ++i) {
    // The plate comes first in each row, so that it lies under the buttons and the line, and it
    // takes no clicks.
    menu::Panel(p, "RowBack", {0, rows[i]}, {920, 180}, menu::Shade::kDark)
        .Get<eng::Image>()
        ->raycastTarget = false;
    menu::IconButton(p, "Minus", {-370, rows[i]}, {150, 130},
                     {.picture = "Pic/UI/ButtonBlue", .icon = "Pic/UI/Minus"})
        .onClick = minus[i];
    // Created empty. The icon buttons on either side bring no text of their own, which keeps the
    // three lines at consecutive text indexes.
    menu::Label(p, "Line", {0, rows[i]}, {560, 160},
                {.fontSize = 46, .color = kWhite, .bold = true, .outline = true});
    menu::IconButton(p, "Plus", {370, rows[i]}, {150, 130},
                     {.picture = "Pic/UI/ButtonBlue", .icon = "Pic/UI/Plus"})
        .onClick = plus[i];
  }
  menu::Label(p, "Bonus", {0, -130}, {900, 150},
              {.fontSize = 56, .color = {0.85f, 0.35f, 0.05f, 1}, .bold = true});  // T4
  // The super mode toggle carries the super mode line as its label (B6, T5).
  eng::Button& super = menu::TextButton(p, "SuperMode", {0, -310}, {600, 130},
                                        {.picture = "Pic/UI/ButtonOrange", .fontSize = 46});
  // The button is made without a label, but its text object exists all the same and counts as text
  // 5.
  super.onClick = [sd] { sd->ChangeSuperMode(); };
  // The plate is a separate node created before the level text, at the same place and size, so
  // that the text is drawn over it.
  eng::GameObject& levelBack = menu::Node(p, "LevelBack", {90, -470}, {300, 120});
  eng::Image& lb = levelBack.Add<eng::Image>();
  lb.color = {0.86f, 0.84f, 0.8f, 1};  // light plate: black reads on it, the rim carries the rest
  lb.cornerRadius = 30;
  lb.raycastTarget = false;
  // T6: its colour is the level's; the rim follows it so that every level reads on the plate.
  menu::Label(p, "Level", {90, -470}, {300, 120}, {.fontSize = 84, .bold = true, .outline = true})
      .Object()
      .Add<menu::ContrastOutline>();
  // The caption and the hint never change, and they come after Level so that they do not push
  // texts 0 to 6 along.
  menu::Label(p, "LevelCaption", {-170, -470}, {220, 100},
              {.text = "难度：", .fontSize = 56, .bold = true});
  menu::Label(p, "SuperHint", {0, -580}, {940, 60},
              {.text = "最高分达到13位数后可开启超能模式",
               .fontSize = 40,
               .color = {0.45f, 0.42f, 0.55f, 1}});
  // Creation fixes the index, not the assignment of the handlers further down: Back follows the
  // super mode button as button 7 and Confirm is button 8.
  eng::Button& back =
      menu::TextButton(p, "Back", {-220, -700}, {360, 140},
                       {.picture = "Pic/UI/ButtonRed", .label = "返回", .fontSize = 56});
  eng::Button& confirm =
      menu::TextButton(p, "Confirm", {220, -700}, {360, 140},
                       {.picture = "Pic/UI/ButtonGreen", .label = "开始挑战", .fontSize = 56});
  confirm.onClick = [sd] { sd->DoConfirm(); };
  back.onClick = [sd] { sd->Back(); };
}

// ---------------------------------------------------------------- talents
void BuildTalentShow(eng::GameObject& root) {
  menu::DimRoot(root);
  // The list owner sits on the root and gets two pointers from this builder: the text that shows
  // the souls and the node that will hold the cells.
  CreateTalentModel* ctm = &root.Add<CreateTalentModel>();
  eng::GameObject& p = menu::Panel(root, "Panel", {0, 60}, {1040, 1400});
  menu::Pop(p);
  menu::Label(p, "Title", {0, 610}, {600, 100}, {.text = "天赋", .fontSize = 72, .bold = true});
  eng::GameObject& souls = menu::Panel(p, "Souls", {0, 480}, {520, 100}, menu::Shade::kDark);
  menu::AddPicture(menu::Node(souls, "Icon", {-200, 0}, {80, 80}),
                   {.path = "Pic/UI/Soul", .fallback = eng::Color{0.5f, 0.4f, 1, 1}});
  ctm->T = &menu::Label(souls, "Money", {40, 0}, {380, 90},
                        {.fontSize = 48, .color = kWhite, .bold = true, .outline = true});

  // The view is 1000 wide in a panel of 1040, which leaves 20 on either side. The margins of the
  // cards inside are worked out for this width.
  eng::GameObject& view = menu::Node(p, "View", {0, -60}, {1000, 860});
  eng::ScrollView& scroll = view.Add<eng::ScrollView>();
  scroll.horizontal = true;
  scroll.vertical = false;
  // Starts as wide as the view and without any cells. Scrolling is horizontal only, so the height
  // of 0 leaves the vertical direction out of play.
  eng::GameObject& content = menu::Node(view, "Content", {0, 0}, {1000, 0});
  scroll.content = &content;
  ctm->Content = &content;

  menu::Label(p, "Hint", {0, -560}, {980, 60},
              {.text = "左右滑动查看全部天赋，点击天赋查看详情",
               .fontSize = 40,
               .color = {0.45f, 0.42f, 0.55f, 1}});
  // Closing goes through the component, as on the other list screens, and the builder itself
  // removes nothing.
  menu::CloseButton(p).onClick = [ctm] { ctm->DoClose(); };
}

// One cell of the talent list, made as a template of its own. The root carries the components and
// the click area, and everything visible hangs on the card node.
void BuildTalentModel(eng::GameObject& root) {
  // The cell keeps its 510 units (its click area); the card drawn in it is narrower and sits
  // 50 units to the left, so that the two cards a 1000-unit list shows at rest (cells 550
  // apart) both show whole, with the same margin on either side.
  root.SetSize({510, 800});
  // The button is on the root, so the full 510 by 800 cell can be clicked, not just the card. No
  // handler is set here.
  root.Add<eng::Button>();
  root.Add<TalentModel>();
  auto& card = root.Add<menu::TalentCardShow>();
  // The card spans -255 to 155, flush with the cell's left edge. Two cards whose cells are 550
  // apart take 550 + 410 = 960 units, which leaves 20 on each side of a list 1000 wide.
  eng::GameObject& face = menu::Node(root, "Card", {-50, 0}, {410, 800});
  // The root has no image, so this is the first one in the cell. It takes no clicks and leaves
  // them to the root's button.
  menu::AddPicture(face, {.path = "Pic/UI/Cell",
                          .fallback = eng::Color{1, 1, 1, 1},
                          .slice = 40,
                          .clicks = false});  // image 0
  eng::GameObject& pic = menu::Node(face, "Picture", {0, 150}, {320, 320});
  eng::Image& img = pic.Add<eng::Image>();  // image 1: the talent's picture
  img.raycastTarget = false;
  img.preserveAspect = true;
  img.color = kWhite;
  menu::Label(face, "Name", {0, -80}, {370, 80},
              {.fontSize = 48, .bold = true, .ellipsis = true});  // text 0
  // Effect and Price are reached through pointers in TalentCardShow, not by index, but they still
  // have to come after Name, which must stay text 0.
  card.Effect = &menu::Label(face, "Effect", {0, -170}, {370, 60},
                             {.fontSize = 34, .color = {0.2f, 0.35f, 0.75f, 1}, .bold = true});
  // Effect and price are cut to the card's 370 units, like the name, so a long text does not run
  // out of the card.
  card.Effect->ellipsis = true;
  card.Price = &menu::Label(face, "Price", {0, -240}, {370, 60},
                            {.fontSize = 36, .color = {0.8f, 0.3f, 0.1f, 1}, .bold = true});
  card.Price->ellipsis = true;
  menu::Label(face, "Hint", {0, -320}, {370, 60},
              {.text = "点击查看", .fontSize = 34, .color = {0.45f, 0.42f, 0.55f, 1}});
}

// The detail screen of one talent. Its images and its texts are each counted in creation order, so
// the dimming image, the panel and the picture have to stay the first three images, and no text
// may be added ahead of the five info lines.
void BuildTalentIntro(eng::GameObject& root) {
  menu::DimRoot(root);  // image 0
  TalentIntro* ti = &root.Add<TalentIntro>();
  eng::GameObject& p = menu::Panel(root, "Panel", {0, 0}, {900, 1300});  // image 1
  menu::Pop(p);
  eng::GameObject& pic = menu::Node(p, "Picture", {0, 390}, {300, 300});
  eng::Image& img = pic.Add<eng::Image>();  // image 2: the talent's picture
  img.preserveAspect = true;
  img.raycastTarget = false;
  // The five info texts first (T0..T4), then the button label, then the souls.
  menu::Label(p, "Name", {0, 180}, {800, 100}, {.fontSize = 68, .bold = true});
  menu::Label(p, "Level", {0, 80}, {800, 70}, {.fontSize = 48});
  menu::Label(p, "Effect", {0, 0}, {800, 70},
              {.fontSize = 48, .color = {0.2f, 0.35f, 0.75f, 1}, .bold = true});
  menu::Label(p, "Value", {0, -80}, {800, 70}, {.fontSize = 48});
  menu::Label(p, "Cost", {0, -160}, {800, 70},
              {.fontSize = 48, .color = {0.8f, 0.3f, 0.1f, 1}, .bold = true});
  // Put together by hand from a node, a picture, a button and a label. It is created before the
  // close button, so it is the first button of the screen, and it gets no handler here.
  eng::GameObject& up = menu::Node(p, "Upgrade", {0, -330}, {440, 150});
  // The colour is assigned after AddPicture has returned, so it replaces whatever colour the
  // picture was given there.
  menu::AddPicture(
      up, {.path = "Pic/UI/Button", .fallback = eng::Color{0.3f, 0.55f, 0.95f, 1}, .slice = 40})
      .color = {0.22f, 0.26f, 0.4f, 1};
  up.Add<eng::Button>();
  // Text 5, directly after the info lines. It must come before the souls panel, whose text would
  // otherwise take this index.
  menu::Label(
      up, "Label", {0, 4}, {440, 150},
      {.text = "升级", .fontSize = 58, .color = {0, 1, 0, 1}, .bold = true, .outline = true});
  eng::GameObject& souls = menu::Panel(p, "Souls", {0, -500}, {520, 100}, menu::Shade::kDark);
  menu::AddPicture(menu::Node(souls, "Icon", {-200, 0}, {80, 80}),
                   {.path = "Pic/UI/Soul", .fallback = eng::Color{0.5f, 0.4f, 1, 1}});
  // This text has its own pointer in TalentIntro, so it can stand last without being looked up by
  // index.
  ti->MoneyText = &menu::Label(souls, "Money", {40, 0}, {380, 90},
                               {.fontSize = 48, .color = kWhite, .bold = true, .outline = true});
  menu::CloseButton(p).onClick = [ti] { ti->DoClose(); };
}

// ---------------------------------------------------------------- robots
void BuildRobotShow(eng::GameObject& root) {
  menu::DimRoot(root);
  // As on the talent screen, the component gets the text and the content node by pointer, and the
  // cells come from a separate template.
  CreateRobotModel* crm = &root.Add<CreateRobotModel>();
  eng::GameObject& p = menu::Panel(root, "Panel", {0, 40}, {1060, 1720});
  menu::Pop(p);
  menu::Label(p, "Title", {0, 780}, {600, 100}, {.text = "机器人", .fontSize = 72, .bold = true});
  eng::GameObject& stats = menu::Panel(p, "Stats", {0, 580}, {900, 230}, menu::Shade::kDark);
  crm->T = &menu::Label(stats, "Text", {0, 0}, {860, 210},
                        {.fontSize = 44, .color = kWhite, .bold = true, .outline = true});
  menu::Label(p, "Hint", {0, 425}, {1000, 60},
              {.text = "等级提升解锁新机器人，机器人决定弹幕外观",
               .fontSize = 40,
               .color = {0.45f, 0.42f, 0.55f, 1}});
  // The view spans 320 to -820, which keeps it below the hint line and inside the panel, whose
  // lower edge is at -860.
  eng::GameObject& view = menu::Node(p, "View", {0, -250}, {1040, 1140});
  eng::ScrollView& scroll = view.Add<eng::ScrollView>();
  scroll.horizontal = false;
  scroll.vertical = true;
  // Begins at exactly the view's size, so there is nothing to scroll while the list is empty.
  eng::GameObject& content = menu::Node(view, "Content", {0, 0}, {1040, 1140});
  scroll.content = &content;
  crm->Content = &content;
  menu::CloseButton(p).onClick = [crm] { crm->DoClose(); };
}

// A chosen marker and a lock cover with its hint, shared by robot and character cells.
struct CellParts {
  // All three pointers refer to objects in the cell's own hierarchy; the struct owns nothing and
  // just carries them out of AddCellParts.
  eng::GameObject* Mark;
  // The cover with the padlock, meant for a cell that is still locked.
  eng::GameObject* Unlock;
  // A sibling of the cover, not its child, so switching the cover off leaves this text visible; it
  // needs handling of its own.
  eng::Text* UnlockText;
};

// Call it after the cell's own picture and name have been added. The parts then lie over them, and
// their images and texts take later indexes, so image 1 and text 0 of the cell stay where they are
// expected.
CellParts AddCellParts(eng::GameObject& root, eng::Vec2 size, eng::Vec2 hintPos, int hintFont) {
  eng::GameObject& mark = menu::Node(root, "Mark", {0, 0}, size);
  eng::Image& frame = mark.Add<eng::Image>();
  // The low alpha tints the whole cell green and leaves the picture visible through it.
  frame.color = {0.25f, 0.85f, 0.35f, 0.28f};
  frame.cornerRadius = 28;
  // The frame lies over the full cell, so a raycast here would take the click away from the cell's
  // button. The same goes for the lock cover below.
  frame.raycastTarget = false;
  // Placed in the top right corner: for a cell of 310 by 330 the centre is (105, 115), and with 80
  // units of width the sign ends 10 units inside both edges.
  eng::GameObject& check = menu::Node(mark, "Check", {size.x / 2 - 50, size.y / 2 - 50}, {80, 80});
  menu::AddPicture(
      check,
      {.path = "Pic/UI/Check", .fallback = eng::Color{0.2f, 0.8f, 0.3f, 1}, .clicks = false});
  // The centre is 40 above the lower edge and the text 60 high, so it ends 10 units above the edge
  // whatever the cell's size: for a height of 330 it stands at -125.
  menu::Label(mark, "InUse", {0, -size.y / 2 + 40}, {size.x, 60},
              {.text = "使用中", .fontSize = 40, .color = {0.1f, 0.55f, 0.2f, 1}, .bold = true});

  eng::GameObject& lock = menu::Node(root, "Unlock", {0, 0}, size);
  eng::Image& cover = lock.Add<eng::Image>();
  cover.color = {1, 1, 1, 0.6f};
  cover.cornerRadius = 28;
  cover.raycastTarget = false;
  // Raised by 12% of the cell's height, about 40 units at 330 and 73 at 610, which leaves room for
  // the hint below.
  eng::GameObject& padlock = menu::Node(lock, "Lock", {0, size.y * 0.12f}, {110, 110});
  menu::AddPicture(
      padlock,
      {.path = "Pic/UI/Lock", .fallback = eng::Color{0.9f, 0.8f, 0.3f, 1}, .clicks = false});

  // Position and font size come from the caller, because the two kinds of cell keep their free
  // space in different places. The width leaves 15 units on each side.
  eng::Text& hint = menu::Label(root, "UnlockText", hintPos, {size.x - 30, 110},
                                {.fontSize = hintFont, .bold = true});
  return {&mark, &lock, &hint};
}

void BuildRobotModel(eng::GameObject& root) {
  // 310 wide at 345 apart: the row keeps the same margin to the panel's rim as the others.
  const eng::Vec2 size{310, 330};
  // Three cells side by side take 2 × 345 + 310 = 1000 of the view's 1040 units, a margin of 20 on
  // each side.
  root.SetSize(size);
  menu::AddPicture(root, {.path = "Pic/UI/Cell", .fallback = kWhite, .slice = 40});  // image 0
  RobotModel* rm = &root.Add<RobotModel>();
  // The click is wired here, unlike in the talent and character cells, whose builders add a button
  // without a handler.
  root.Add<eng::Button>().onClick = [rm] { rm->ChooseThis(); };
  eng::GameObject& pic = menu::Node(root, "Picture", {0, 55}, {190, 190});
  // Only the place of the picture is prepared: the image has no path yet and is found as the
  // second one in the cell.
  eng::Image& img = pic.Add<eng::Image>();  // image 1: the robot
  img.preserveAspect = true;
  img.raycastTarget = false;
  // The lock hint sits below the robot, never over it.
  const CellParts parts = AddCellParts(root, size, {0, -108}, 34);
  // Mark and cover are both still active at this point; the builder does not decide which of them
  // a cell shows.
  rm->Mark = parts.Mark;
  rm->Unlock = parts.Unlock;
  rm->UnlockText = parts.UnlockText;
}

// ---------------------------------------------------------------- characters
void BuildCharacterShow(eng::GameObject& root) {
  menu::DimRoot(root);
  // Built like the robot screen, with starlight in place of the statistics. The component again
  // receives one text and the content node.
  CreateCharacterModel* ccm = &root.Add<CreateCharacterModel>();
  eng::GameObject& p = menu::Panel(root, "Panel", {0, 40}, {1060, 1720});
  menu::Pop(p);
  menu::Label(p, "Title", {0, 780}, {600, 100}, {.text = "角色", .fontSize = 72, .bold = true});
  eng::GameObject& star = menu::Panel(p, "Starlight", {0, 650}, {560, 100}, menu::Shade::kDark);
  menu::AddPicture(menu::Node(star, "Icon", {-220, 0}, {80, 80}),
                   {.path = "Pic/UI/Star", .fallback = menu::kGold});
  ccm->T = &menu::Label(star, "Text", {30, 0}, {440, 90},
                        {.fontSize = 48, .color = kWhite, .bold = true, .outline = true});
  menu::Label(p, "Hint", {0, 555}, {1000, 60},
              {.text = "星辉达到要求即可解锁，解锁不消耗星辉",
               .fontSize = 40,
               .color = {0.45f, 0.42f, 0.55f, 1}});
  eng::GameObject& view = menu::Node(p, "View", {0, -180}, {1040, 1260});
  eng::ScrollView& scroll = view.Add<eng::ScrollView>();
  scroll.horizontal = false;
  scroll.vertical = true;
  // Takes the size from the view, so the two stay equal when the view is changed.
  eng::GameObject& content = menu::Node(view, "Content", {0, 0}, view.Size());
  scroll.content = &content;
  ccm->Content = &content;
  menu::CloseButton(p).onClick = [ccm] { ccm->DoClose(); };
}

void BuildCharacterModel(eng::GameObject& root) {
  // 440 wide at 550 apart: clear of the panel's rim on both sides.
  const eng::Vec2 size{440, 610};
  // Two cells side by side take 550 + 440 = 990 of the view's 1040 units, a margin of 25 on each
  // side.
  root.SetSize(size);
  menu::AddPicture(root, {.path = "Pic/UI/Cell", .fallback = kWhite, .slice = 40});  // image 0
  // Makes the whole cell clickable; no handler is set in this builder.
  root.Add<eng::Button>();
  CharacterModel* cm = &root.Add<CharacterModel>();
  // Has to precede AddCellParts, which adds two more texts, or it would no longer be text 0.
  menu::Label(root, "Name", {0, -115}, {400, 80},
              {.fontSize = 52, .bold = true, .ellipsis = true});  // text 0
  // The character stands inside the cell's margin; the lock hint goes under the name.
  eng::GameObject& pic = menu::Node(root, "Picture", {0, 110}, {300, 300});
  eng::Image& img = pic.Add<eng::Image>();  // image 1: the character
  img.preserveAspect = true;
  img.raycastTarget = false;
  // The hint spans -160 to -270, just under the name, which ends at -155, and above the cell's
  // lower edge at -305.
  const CellParts parts = AddCellParts(root, size, {0, -215}, 38);
  cm->Mark = parts.Mark;
  cm->Unlock = parts.Unlock;
  cm->UnlockText = parts.UnlockText;
}

// ---------------------------------------------------------------- daily sign-in
void BuildRegisterShow(eng::GameObject& root) {
  menu::DimRoot(root);
  // The component gets the date and reward texts by pointer, while the claim button calls it
  // directly.
  RegisterManager* rm = &root.Add<RegisterManager>();
  eng::GameObject& p = menu::Panel(root, "Panel", {0, 40}, {940, 1300});
  menu::Pop(p);
  menu::Label(p, "Title", {0, 560}, {700, 100}, {.text = "每日签到", .fontSize = 72, .bold = true});
  menu::AddPicture(menu::Node(p, "Gift", {0, 380}, {220, 220}),
                   {.path = "Pic/UI/Gift", .fallback = menu::kGold})
      .preserveAspect = true;
  rm->DateText = &menu::Label(p, "Date", {0, 225}, {700, 70},
                              {.fontSize = 48, .color = {0.2f, 0.35f, 0.75f, 1}, .bold = true});
  eng::GameObject& box = menu::Panel(p, "RewardBox", {0, -40}, {820, 420}, menu::Shade::kDark);
  // Created empty at nearly the full size of the box, so that a reward text of several lines has
  // room.
  rm->RewardText = &menu::Label(box, "Reward", {0, 0}, {800, 400},
                                {.fontSize = 46, .color = kWhite, .bold = true, .outline = true});
  // The claim button is the first button of the screen.
  menu::TextButton(p, "Claim", {0, -380}, {460, 150},
                   {.picture = "Pic/UI/ButtonOrange", .label = "领取奖励", .fontSize = 60})
      .onClick = [rm] { rm->DoRegister(); };
  menu::Label(
      p, "Hint", {0, -530}, {860, 60},
      {.text = "每天三档奖励，依次领取", .fontSize = 40, .color = {0.45f, 0.42f, 0.55f, 1}});
  // The close button comes after the claim button and so does not take the first button index.
  menu::CloseButton(p).onClick = [rm] { rm->DoClose(); };
}

// ---------------------------------------------------------------- ranking
// Row j stands at (550, 950 − 200j) from AllRank's centre; AllRank is offset so the rows are
// centred in the scrolled content.
constexpr float kRankContentHeight = 2640;
// Cancels the 550 in each row's x, so the rows end up at x = 0 of the content.
constexpr float kAllRankX = -550;
// Works out to 1320 - 110 - 950 = 260. Row 0 then has its centre at 260 + 950 = 1210 and its upper
// edge at 1300, 20 below the top of the content at 1320. The content height is a fixed number and
// does not follow RankingControl::Rows, so a different number of rows needs a new height.
constexpr float kAllRankY = kRankContentHeight / 2 - 110 - 950;

// The rows are all made here, in advance, with empty names and scores; RankingControl gets the
// parent of the rows, the waiting layer and the player's panel, and no pointers to single texts.
// What is added inside those nodes, and in which order, is therefore part of the contract with it.
void BuildRanking(eng::GameObject& root) {
  menu::DimRoot(root);
  RankingControl* rc = &root.Add<RankingControl>();
  // The panel leaves a margin above it and room for the banner strip below it.
  eng::GameObject& p = menu::Panel(root, "Panel", {0, 70}, {1060, 1720});
  menu::Pop(p);
  menu::AddPicture(menu::Node(p, "Trophy", {-250, 780}, {110, 110}),
                   {.path = "Pic/UI/Trophy", .fallback = menu::kGold})
      .preserveAspect = true;
  menu::Label(p, "Title", {40, 780}, {520, 100},
              {.text = "每日排行榜", .fontSize = 72, .bold = true});

  eng::GameObject& view = menu::Node(p, "View", {0, 50}, {1040, 1380});
  eng::ScrollView& scroll = view.Add<eng::ScrollView>();
  scroll.horizontal = false;
  scroll.vertical = true;
  // The content is taller than the view, so its centre is moved to (1380 - 2640) / 2 = -630. Its
  // top is then at -630 + 1320 = 690, the top of the view, and the list opens at the first row.
  eng::GameObject& content =
      menu::Node(view, "Content", {0, (1380 - kRankContentHeight) / 2}, {1040, kRankContentHeight});
  scroll.content = &content;

  // The node's own size does not matter for the layout; the rows are placed from its centre and
  // reach far beyond it.
  eng::GameObject& all = menu::Node(content, "AllRank", {kAllRankX, kAllRankY}, {100, 100});
  rc->AllRank = &all;
  const eng::Color medal[3] = {
      {1, 0.78f, 0.2f, 1}, {0.78f, 0.8f, 0.86f, 1}, {0.86f, 0.55f, 0.3f, 1}};
  // Within AllRank the name of row j is text 2j and its score 2j + 1, so row 3 has texts 6 and 7.
  // One extra text or node in a row would shift every row after it.
  for (int j = 0; j < RankingControl::Rows; ++j) {
    // Exactly four rectangles (row, badge, name, score) and two texts (name, score).
    eng::GameObject& row = menu::Node(all, "Row", {550, 950 - 200.0f * j}, {1000, 180});
    menu::AddPicture(row, {.path = "Pic/UI/Cell", .fallback = kWhite, .slice = 40}).raycastTarget =
        false;
    eng::GameObject& badge = menu::Node(row, "Badge", {-420, 0}, {100, 100});
    eng::Image& b = badge.Add<eng::Image>();
    // The first three rows get the medal colours and the rest a plain blue-grey. The test also
    // keeps the index within the array of three.
    b.color = j < 3 ? medal[j] : eng::Color{0.55f, 0.62f, 0.8f, 1};
    b.cornerRadius = 50;
    b.raycastTarget = false;
    menu::Label(row, "Name", {-80, 0}, {520, 90}, {.fontSize = 48, .bold = true});
    menu::Label(row, "Score", {310, 0}, {340, 90},
                {.fontSize = 48, .color = {0.8f, 0.3f, 0.1f, 1}, .bold = true});
  }
  // Rank numbers over the badges, outside AllRank so they take no row index.
  eng::GameObject& numbers = menu::Node(content, "RankNumbers", {0, 0}, {100, 100});
  // The x adds up the same steps that lead to a badge, -550 + 550 - 420 = -420, and the y is that
  // of the row: 1210 for the first, 810 for the third. Being children of the content, the numbers
  // scroll along with the rows. A change to the row or badge position has to be repeated here.
  for (int j = 0; j < RankingControl::Rows; ++j)
    menu::Label(numbers, "Rank", {kAllRankX + 550 - 420, kAllRankY + 950 - 200.0f * j}, {100, 100},
                {.text = std::to_string(j + 1),
                 .fontSize = 48,
                 .color = kWhite,
                 .bold = true,
                 .outline = true});

  // A child of the view and not of the content, so it stays in place while the list scrolls. It
  // covers the list alone; the title, the player's line and the close button remain uncovered.
  eng::GameObject& searching = menu::Node(view, "Searching", {0, 0}, view.Size());
  eng::Image& shade = searching.Add<eng::Image>();
  shade.color = {1, 0.97f, 0.9f, 0.85f};
  // The layer lets raycasts pass, so it hides the list without blocking it.
  shade.raycastTarget = false;
  menu::Label(searching, "Text", {0, 0}, {900, 100},
              {.text = "正在获取排行榜……", .fontSize = 60, .bold = true});
  rc->Searching = &searching;

  // The player's own line: rank line, name, score.
  eng::GameObject& mine = menu::Panel(p, "PlayerRank", {0, -740}, {1000, 170}, menu::Shade::kDark);
  // The starting texts describe a player who is not on the list, and the score is left empty.
  menu::Label(mine, "RankLine", {-260, 0}, {460, 80},
              {.text = "我的排名：未上榜",
               .fontSize = 46,
               .color = menu::kGold,
               .bold = true,
               .outline = true});
  // The place of the name first carries the condition for entering the list. The figure is plain
  // text and follows no constant.
  menu::Label(mine, "Name", {230, 30}, {520, 60},
              {.text = "最高分超过5万可上榜", .fontSize = 40, .color = kWhite});
  menu::Label(mine, "Score", {230, -40}, {520, 60},
              {.fontSize = 44, .color = kWhite, .bold = true, .outline = true});
  // The panel is handed over as a whole, so its three texts have to keep their order.
  rc->PlayerRankModel = &mine;

  menu::CloseButton(p).onClick = [rc] { rc->DoClose(); };
}

// ---------------------------------------------------------------- introduction
void BuildIntroduction(eng::GameObject& root) {
  menu::DimRoot(root);
  // This screen has nothing to fill in later; the component is needed here just for DoClose.
  UIControl* ui = &root.Add<UIControl>();
  eng::GameObject& p = menu::Panel(root, "Panel", {0, 40}, {1000, 1640});
  menu::Pop(p);
  menu::Label(p, "Title", {0, 720}, {700, 100}, {.text = "玩法介绍", .fontSize = 72, .bold = true});
  // The line breaks are set by hand to fit a width of 940 at font size 42, and continuation lines
  // are indented with four spaces. The numbers in the text, such as the 4 revivals and the 3.5
  // seconds, are not tied to any constant and have to be updated by hand when the rules change.
  const char* body =
      "1. 按住屏幕左右拖动，角色跟随手指移动，\n"
      "    机器人会自动向上发射弹幕。\n\n"
      "2. 每一点伤害都能得分，击碎仆从获得灵魂。\n\n"
      "3. 分数达到目标后，从三项奖励中选一项，\n"
      "    然后继续挑战更高的目标。\n\n"
      "4. 仆从碰到角色时本局结束，最多可复活4次。\n\n"
      "5. 灵魂用来升级天赋；等级越高，\n"
      "    解锁的机器人越多；星辉用来解锁角色。\n\n"
      "6. 开局前可调整难度，\n"
      "    难度越高，额外得分越多。\n\n"
      "7. 每天签到领取奖励，在排行榜上一较高下。\n\n"
      "8. 手指离开屏幕3.5秒后游戏暂停，\n"
      "    再次触摸屏幕即可继续。";
  eng::Text& t = menu::Label(p, "Body", {0, 40}, {940, 1220}, {.text = body, .fontSize = 42});
  // A numbered list needs a common left edge, or the indents in the text above would not line up.
  t.align = eng::TextAlign::Left;
  menu::TextButton(p, "Ok", {0, -680}, {400, 140},
                   {.picture = "Pic/UI/ButtonGreen", .label = "知道了", .fontSize = 56})
      .onClick = [ui] { ui->DoClose(); };
  // Both buttons do the same, so either way of leaving ends in DoClose.
  menu::CloseButton(p).onClick = [ui] { ui->DoClose(); };
}

}  // namespace

// Links each name to its builder and runs none of them. Screens and cells are registered
// separately, so a list can create as many cells as it needs. The names are plain strings that the
// compiler cannot check: whoever asks for a template has to use exactly the same spelling.
void RegisterMenuTemplates(eng::Runtime& rt) {
  rt.RegisterTemplate("Prefabs/SetDifficultyShow", BuildSetDifficulty);
  rt.RegisterTemplate("Prefabs/TalentShow", BuildTalentShow);
  rt.RegisterTemplate("Prefabs/TalentModel", BuildTalentModel);
  rt.RegisterTemplate("Prefabs/TalentIntro", BuildTalentIntro);
  rt.RegisterTemplate("Prefabs/RobotShow", BuildRobotShow);
  rt.RegisterTemplate("Prefabs/RobotModel", BuildRobotModel);
  rt.RegisterTemplate("Prefabs/CharacterShow", BuildCharacterShow);
  rt.RegisterTemplate("Prefabs/CharacterModel", BuildCharacterModel);
  rt.RegisterTemplate("Prefabs/RegisterShow", BuildRegisterShow);
  rt.RegisterTemplate("Prefabs/Ranking", BuildRanking);
  rt.RegisterTemplate("Prefabs/Introduction", BuildIntroduction);
}
