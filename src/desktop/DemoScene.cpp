/*
 * Builds a scene of sample widgets from code. RegisterDemoScene gives BuildScene to the runtime
 * under kDemoScene; BuildScene sizes a canvas to the screen and fills it through the small helpers
 * Box, Label and MakeButton. Positions are offsets from the middle of the parent, with y growing
 * upwards. BuildDemoField stands apart from the scene, so it can fill another parent too, and the
 * DemoBlock on each block then rewrites that block's label frame by frame.
 */
#include "desktop/DemoScene.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/ui.h"

namespace desk {
namespace {

// BuildDemoField picks from these with a remainder of 5, so the number of colours and that 5 must
// change together.
const eng::Color kBlockColors[] = {{1.0f, 0.42f, 0.42f, 1},
                                   {1.0f, 0.72f, 0.25f, 1},
                                   {0.45f, 0.82f, 0.4f, 1},
                                   {0.3f, 0.7f, 1.0f, 1},
                                   {0.7f, 0.5f, 1.0f, 1}};

// Counts a block's durability down every frame so its label changes every frame.
class DemoBlock : public eng::Component {
 public:
  double durability = 0;
  // Has to be set before the first OnFrame, which writes through it without a check.
  eng::Text* label = nullptr;
  // Shrinks the value by 0.3 % and writes it as mantissa and exponent: 2468 becomes about 2460.6,
  // is divided by ten three times and reads "2.46^E3". At 10 or below it jumps back to 1e9, from
  // where the way down takes roughly 6100 frames. The value must be finite, or the division loop
  // would not end.
  void OnFrame() override {
    durability = durability > 10 ? durability * 0.997 : 1e9;
    char buf[32];
    int exponent = 0;
    double m = durability;
    while (m >= 10) {
      m /= 10;
      ++exponent;
    }
    std::snprintf(buf, sizeof buf, "%.2f^E%d", m, exponent);
    label->text = buf;
  }
};

eng::GameObject& Box(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                     eng::Vec2 size, eng::Color color, float radius = 0) {
  eng::GameObject& o = parent.AddChild(name);
  o.SetAnchoredPosition(pos);
  o.SetSize(size);
  auto& img = o.Add<eng::Image>();
  img.color = color;
  img.cornerRadius = radius;
  return o;
}

eng::Text& Label(eng::GameObject& parent, const std::string& text, eng::Vec2 pos, eng::Vec2 size,
                 int fontSize, eng::Color color) {
  eng::GameObject& o = parent.AddChild("Text");
  o.SetAnchoredPosition(pos);
  o.SetSize(size);
  auto& t = o.Add<eng::Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

// The object is named after its text. The label is a child as large as the button, so it moves
// with it.
eng::GameObject& MakeButton(eng::Runtime& rt, eng::GameObject& parent, const std::string& text,
                            eng::Vec2 pos, eng::Color color, bool interactable) {
  eng::GameObject& b = Box(parent, text, pos, {300, 120}, color, 36);
  auto& button = b.Add<eng::Button>();
  button.interactable = interactable;
  // The callback outlives this call, so it holds a copy of the text and a pointer to the runtime,
  // which must still exist when the button is clicked.
  eng::Runtime* r = &rt;
  button.onClick = [r, text] { eng::ShowToast(*r, "点击了「" + text + "」"); };
  auto& t = Label(b, text, {0, 0}, {300, 120}, 48, {1, 1, 1, 1});
  t.bold = true;
  t.outline = true;
  return b;
}

void BuildScene(eng::Runtime& rt) {
  const float W = float(rt.ScreenWidth()), H = float(rt.ScreenHeight());
  eng::GameObject& canvas = rt.CreateRoot("Canvas");
  canvas.SetAnchoredPosition({W / 2, H / 2});
  canvas.SetSize({W, H});
  auto& bg = canvas.Add<eng::Image>();
  bg.color = {0.55f, 0.8f, 1.0f, 1};
  bg.sprite = rt.LoadSprite("Pic/Background/1");
  // The picture spans the whole canvas, so it is kept out of the raycasts meant for the buttons
  // and the list.
  bg.raycastTarget = false;

  Label(canvas, "灵魂爆破 · 渲染演示", {0, H / 2 - 110}, {W, 120}, 72, {1, 1, 1, 1}).outline = true;
  // This label and the next share the width: each is centred a quarter of W from the middle and is
  // W/2 - 40 wide, which leaves 20 units free on both of its sides.
  auto& left = Label(canvas, "左对齐：得分 12.34^E5\n第二行：灵魂 +999", {-W / 4, H / 2 - 240},
                     {W / 2 - 40, 140}, 40, {1, 0.92f, 0.016f, 1});
  left.align = eng::TextAlign::Left;
  left.outline = true;
  auto& right = Label(canvas, "右对齐 粗体", {W / 4, H / 2 - 240}, {W / 2 - 40, 80}, 44,
                      {0.1f, 0.1f, 0.2f, 1});
  right.align = eng::TextAlign::Right;
  right.bold = true;

  Label(canvas, "这是一段很长的中文说明文字，用来检查自动换行是否在矩形的宽度处断开。",
        {0, H / 2 - 350}, {W - 200, 120}, 36, {1, 1, 1, 1})
      .outline = true;

  eng::GameObject& field = Box(canvas, "Field", {0, 40}, {W - 60, 940}, {0, 0, 0, 0.25f}, 24);
  BuildDemoField(field, 6, 5);

  MakeButton(rt, canvas, "开始游戏", {-340, -560}, {1.0f, 0.55f, 0.2f, 1}, true);
  MakeButton(rt, canvas, "天赋", {0, -560}, {0.3f, 0.75f, 0.35f, 1}, true);
  MakeButton(rt, canvas, "未解锁", {340, -560}, {0.3f, 0.6f, 1.0f, 1}, false);

  // A scroll view of ten rows; only what lies inside its rectangle is drawn.
  eng::GameObject& view = Box(canvas, "List", {0, -800}, {W - 120, 260}, {1, 1, 1, 0.85f}, 20);
  eng::GameObject& content = view.AddChild("Content");
  content.SetSize({W - 160, 10 * 90});
  // Puts the top of the content at the top of the view: the centre lies at 130 - 450 = -320, and
  // half the height of 900 above it is 130, half the view's 260. The list therefore starts at its
  // first row.
  content.SetAnchoredPosition({0, 130 - 5 * 90});
  for (int i = 0; i < 10; ++i) {
    // Row 0 sits at 450 - 45 = 405 and row 9 at -405. The step is 90 and the height 80, so a gap
    // of 10 remains.
    eng::GameObject& row =
        Box(content, "Row", {0, 5 * 90 - 45 - i * 90.0f}, {W - 180, 80},
            i % 2 ? eng::Color{0.9f, 0.93f, 1, 1} : eng::Color{1, 0.95f, 0.85f, 1}, 12);
    Label(row, "第 " + std::to_string(i + 1) + " 名   玩家" + std::to_string(100 + i * 7), {0, 0},
          {W - 220, 80}, 38, {0.15f, 0.15f, 0.25f, 1})
        .align = eng::TextAlign::Left;
  }
  auto& sv = view.Add<eng::ScrollView>();
  sv.content = &content;
}

}  // namespace

void BuildDemoField(eng::GameObject& parent, int rows, int columns) {
  // The parent needs its size before this call, since the cells are computed once from it.
  const eng::Vec2 area = parent.Size();
  // The tighter direction decides, so cells stay square and the field fits: an area of 1020 × 940
  // with 6 rows and 5 columns gives min(204, 156.7) = 156.7.
  const float cell = std::min(area.x / float(columns), area.y / float(rows));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // Centres the grid on the parent. Five columns run from -2 to 2 cells, six rows from 2.5
      // down to -2.5, with row 0 on top.
      eng::Vec2 pos{(float(c) - float(columns - 1) / 2) * cell,
                    (float(rows - 1) / 2 - float(r)) * cell};
      eng::GameObject& block =
          Box(parent, "Block", pos, {cell - 12, cell - 12}, kBlockColors[(r + c) % 5], 18);
      auto& d = block.Add<DemoBlock>();
      // Odd rows start a million times higher, so the labels show different exponents: the first
      // block starts at 2468, the one below it at 4.936e9.
      d.durability = 1234.0 * double((r + 1) * (c + 2)) * (r % 2 ? 1e6 : 1.0);
      d.label = &Label(block, "", {0, 0}, {cell - 12, cell - 12}, int(cell * 0.2f), {1, 1, 1, 1});
      d.label->outline = true;
      d.label->bold = true;
    }
  }
}

void RegisterDemoScene(eng::Runtime& rt) {
  rt.RegisterScene(kDemoScene, BuildScene);
}

}  // namespace desk
