// The game field and everything that lives in it, laid out for a 1080 × 1920 portrait screen
// (one layout unit per pixel, the field's origin at the screen centre).
//
// Values chosen here so that a run plays well:
//   projectile picture 64 × 96, collider 32 × 60 (narrower than the 36-unit volley spacing), base
//   speed
//     750 u/s, lifetime 2.5 s: it climbs about 1800 units, from the piece to the top edge;
//   rows 1080 × 130 of 190 × 130 cells every 216 units (five across the screen); rows fall
//     500 u/s for 6 s, so they cross the whole screen;
//   items 110 × 110, falling 450 u/s for 4 s (1800 units: from the top edge to the piece);
//   debris 26 × 26 at the defaults (700 u/s, 0.3 s);
//   spawn points at x = 108, 324, 540, 756, 972 (the centres of five columns).

#include <string>

#include "content/Content.h"
#include "content/MenuWidgets.h"
#include "platform/contacts.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "run/AttackControl.h"
#include "run/BlockControl.h"
#include "run/BlockPieceControl.h"
#include "run/GameControl.h"
#include "run/ItemControl.h"
#include "run/ObstacleControl.h"
#include "run/ObstacleSpawner.h"
#include "run/PlayerControl.h"
#include "run/RunEffects.h"
#include "run/SoundSource.h"
#include "run/SuperBlockControl.h"

namespace {

constexpr float kCellSpacing = 216;
// The HUD band: solid from the top edge down to kHudBand, then fading over kHudFade.
constexpr float kHudBand = 345;
constexpr float kHudFade = 80;
constexpr eng::Color kBandColor{0.06f, 0.05f, 0.16f, 1};
constexpr eng::Color kWhite = menu::kWhite;
constexpr eng::Vec2 kShotSize{64, 96};  // the projectile's picture

using menu::AddPicture;
using menu::Label;
using menu::Node;

// The field's texts: white with a dark rim, readable over the field.
menu::TextDef Hud(menu::TextDef d) {
  d.color = kWhite;
  d.outline = true;
  return d;
}

// A picture on the field: tinted, never catching clicks.
menu::PictureDef FieldPicture(std::string path, eng::Color tint = kWhite) {
  return {.path = std::move(path), .tint = tint, .clicks = false};
}

// The durability bar fill and the label of a block; returns the fill.
eng::GameObject& BlockFace(eng::GameObject& block) {
  eng::GameObject& bar = Node(block, "Bar", {0, 0}, {190, 130});
  AddPicture(bar, FieldPicture("Pic/Block/Bar", {1, 1, 1, 0.35f}));
  Label(block, "Text", {0, 0}, {190, 130}, Hud({.text = "1\nE0", .fontSize = 40, .bold = true}));
  return bar;
}

// An opaque band behind the HUD, kHudBand deep from the top edge, that fades out below.
void HudBand(eng::GameObject& root, float h) {
  eng::GameObject& band = Node(root, "HudBand", {0, h - kHudBand / 2}, {root.Size().x, kHudBand});
  auto& fill = band.Add<eng::Image>();
  fill.color = kBandColor;
  fill.raycastTarget = false;
  band.Add<eng::KeepClear>();  // toasts show under the HUD, never over the score
  // The fade: strips of falling opacity under the band.
  constexpr int kStrips = 8;
  constexpr float kStrip = kHudFade / kStrips;
  for (int i = 0; i < kStrips; ++i) {
    const float y = h - kHudBand - kStrip * (static_cast<float>(i) + 0.5f);
    eng::GameObject& strip = Node(root, "HudFade", {0, y}, {root.Size().x, kStrip});
    auto& image = strip.Add<eng::Image>();
    image.raycastTarget = false;
    image.color = kBandColor;
    image.color.a = 0.9f * (1 - (static_cast<float>(i) + 0.5f) / kStrips);
  }
  // A thin light edge where the solid band ends.
  eng::GameObject& edge = Node(root, "HudEdge", {0, h - kHudBand}, {root.Size().x, 4});
  auto& line = edge.Add<eng::Image>();
  line.raycastTarget = false;
  line.color = {0.55f, 0.6f, 1, 0.35f};
}

// One cell of a row at horizontal offset x from the row's centre.
void Cell(eng::GameObject& row, float x) {
  eng::GameObject& block = Node(row, "Block", {x, 0}, {190, 130});
  block.SetTag("Obstacle");
  AddPicture(block, FieldPicture("Pic/Block/1"));
  block.Add<eng::Collider>();
  auto& control = block.Add<BlockControl>();
  control.ChangeTrans = &BlockFace(block);
}

// A row template: cells at the given column offsets (in cell spacings) and a base durability.
void RegisterRow(eng::Runtime& rt, int n, std::vector<int> columns, std::string base) {
  rt.RegisterTemplate("Prefabs/Obstacle/" + std::to_string(n),
                      [columns, base](eng::GameObject& root) {
                        root.SetName("Obstacle");
                        root.SetSize({1080, 130});
                        auto& row = root.Add<ObstacleControl>();
                        row.OriginalDurability = base;
                        for (int c : columns) Cell(root, static_cast<float>(c) * kCellSpacing);
                      });
}

void RegisterSuper(eng::Runtime& rt, int n, int superId) {
  rt.RegisterTemplate("Prefabs/SuperObstacle/" + std::to_string(n),
                      [superId](eng::GameObject& root) {
                        root.SetName("SuperObstacle");
                        root.SetSize({190, 130});
                        root.SetTag("Obstacle");
                        AddPicture(root, FieldPicture("Pic/Block/Super"));
                        root.Add<eng::Collider>();
                        auto& control = root.Add<SuperBlockControl>();
                        control.SuperId = superId;
                        control.ChangeTrans = &BlockFace(root);
                      });
}

void BuildGameField(eng::GameObject& root) {
  eng::Runtime& rt = root.Rt();
  root.SetName("GameField");
  root.SetSize({static_cast<float>(rt.ScreenWidth()), static_cast<float>(rt.ScreenHeight())});
  auto& background = root.Add<eng::Image>();
  background.color = {0.07f, 0.08f, 0.16f, 1};  // shown when no background picture exists
  auto& gc = root.Add<GameControl>();
  const float h = static_cast<float>(rt.ScreenHeight()) / 2;

  // Rows and items come from five points across the top.
  eng::GameObject& spawnerObject = Node(root, "Spawner", {0, 0}, {0, 0});
  auto& spawner = spawnerObject.Add<ObstacleSpawner>();
  for (int i = 0; i < 5; ++i)
    spawner.SpawnPoint[i] = &Node(spawnerObject, "SpawnPoint" + std::to_string(i),
                                  {(static_cast<float>(i) - 2) * kCellSpacing, h}, {0, 0});

  // Projectiles fly inside the field.
  eng::GameObject& attacks = Node(root, "Attacks", {0, 0}, {0, 0});

  // Debris of broken blocks and the effects fly in layers of their own, over the rows and under
  // the piece, the HUD and the pause overlay.
  gc.PieceTrans = &Node(root, "Pieces", {0, 0}, {0, 0});
  gc.Fx = &Node(root, "Effects", {0, 0}, {0, 0}).Add<RunEffects>();

  // The player piece and its damage label.
  eng::GameObject& player = Node(root, "Player", {0, -0.75f * h}, {150, 150});
  player.SetTag("Player");
  auto& playerImage = AddPicture(player, FieldPicture("Pic/Character/1"));
  playerImage.preserveAspect = true;
  player.Add<eng::Collider>().scale = {0.6f, 0.6f};
  auto& pc = player.Add<PlayerControl>();
  pc.CanvasTrans = &attacks;
  Label(player, "Damage", {0, -110}, {240, 80}, Hud({.fontSize = 34, .bold = true}));

  // The HUD's band: rows come in at the top edge under it and slide out from under it, so the
  // score, the goal bar and the souls never sit on a block's label.
  HudBand(root, h);

  // Score, souls and the goal bar at the top.
  gc.ScoreText = &Label(root, "Score", {0, h - 110}, {1000, 140},
                        Hud({.text = "0.00^E0", .fontSize = 97, .bold = true}));
  eng::GameObject& bar = Node(root, "GoalBar", {0, h - 220}, {1000, 40});
  AddPicture(bar, FieldPicture("Pic/UI/Bar", {0.2f, 0.2f, 0.25f, 0.9f}));
  eng::GameObject& fill = Node(bar, "Fill", {-500, 0}, {0, 40});
  AddPicture(fill, FieldPicture("Pic/UI/BarFill", {1, 0.92156863f, 0.015686275f, 1}));
  gc.ChangeTrans = &fill;
  eng::GameObject& marker = Node(bar, "Marker", {-500, 0}, {64, 64});
  AddPicture(marker, FieldPicture("Pic/UI/Star")).preserveAspect = true;
  gc.PlayerModel = &marker;
  // The percentage sits under the bar's right end, where the moving star never covers it.
  gc.Percentage =
      &Label(bar, "Percentage", {400, -46}, {200, 40}, Hud({.text = "0.0%", .fontSize = 32}));
  gc.Percentage->align = eng::TextAlign::Right;
  // The soul count reads from the icon's right edge, so a long count never runs under it.
  AddPicture(Node(root, "SoulIcon", {-150, h - 300}, {64, 64}), FieldPicture("Pic/UI/Soul"))
      .preserveAspect = true;
  gc.MoneyText =
      &Label(root, "Money", {150, h - 300}, {500, 80}, Hud({.text = "0.00^E0", .fontSize = 53}));
  gc.MoneyText->align = eng::TextAlign::Left;

  // The hit sound.
  eng::GameObject& hit = Node(root, "Hit", {0, 0}, {0, 0});
  auto& sound = hit.Add<SoundSource>();
  sound.Clip = rt.LoadSound("Sound/Hit");
  gc.Hit = &sound;

  // The pause overlay, on top of everything else of the field.
  eng::GameObject& stop = Node(root, "Stop", {0, 0}, root.Size());
  stop.Add<eng::Image>().color = {0, 0, 0, 0.6f};
  AddPicture(Node(stop, "PauseIcon", {0, 120}, {200, 200}), FieldPicture("Pic/UI/Pause"))
      .preserveAspect = true;
  Label(stop, "Hint", {0, -80}, {900, 90}, Hud({.text = "触摸屏幕继续", .fontSize = 60}));
  gc.StopImage = &stop;
}

void BuildAttack(eng::GameObject& root) {
  root.SetName("Attack");
  root.SetSize({kShotSize.x, kShotSize.y});
  auto& image = root.Add<eng::Image>();
  image.raycastTarget = false;
  image.preserveAspect = true;
  // The picture is larger than what it hits: the collider stays 32 × 60, narrower than the
  // 36-unit volley spacing, so one volley's shots never overlap.
  root.Add<eng::Collider>().scale = {32 / kShotSize.x, 60 / kShotSize.y};
  auto& a = root.Add<AttackControl>();
  a.LiveTime = 2.5f;
  a.MoveSpeed = 750;
  // A short light trail behind it: an effect, hidden with effects off (but made all the same,
  // so that both settings make the same objects and the runs stay alike).
  const bool shown = root.Rt().Shared<eng::Settings>().effectsEnabled;
  const float tail = -kShotSize.x / 2;  // the robot pictures are square: drawn 64 × 64
  const struct {
    float y, w, h, a;
  } trail[] = {{tail - 10, 16, 30, 0.8f}, {tail - 36, 11, 26, 0.5f}, {tail - 58, 7, 22, 0.25f}};
  for (const auto& t : trail) {
    eng::GameObject& o = Node(root, "Trail", {0, t.y}, {t.w, t.h});
    o.SetActive(shown);
    auto& piece = o.Add<eng::Image>();
    piece.raycastTarget = false;
    piece.color = {0.55f, 0.95f, 1, t.a};
    piece.cornerRadius = t.w / 2;
  }
}

void BuildBlockPiece(eng::GameObject& root) {
  root.SetName("BlockPiece");
  root.SetSize({26, 26});
  AddPicture(root, FieldPicture("Pic/Piece"));
  root.Add<BlockPieceControl>();
}

void BuildItem(eng::GameObject& root) {
  root.SetName("Item");
  root.SetSize({110, 110});
  AddPicture(root, FieldPicture("Pic/Item/1")).preserveAspect = true;
  root.Add<eng::Collider>();
  auto& item = root.Add<ItemControl>();
  item.LiveTime = 4;
  item.MoveSpeed = 450;
  Label(root, "Kind", {0, -75}, {160, 50}, Hud({.fontSize = 34}));
}

}  // namespace

void RegisterRunTemplates(eng::Runtime& rt) {
  rt.RegisterTemplate("Prefabs/GameField", BuildGameField);
  rt.RegisterTemplate("Prefabs/Attack", BuildAttack);
  rt.RegisterTemplate("Prefabs/BlockPiece", BuildBlockPiece);
  rt.RegisterTemplate("Prefabs/Item", BuildItem);

  // Rows: five cells centred on the spawn point; cells off screen remove themselves, so a row
  // at a side column leaves gaps. Wider rows always fill the screen.
  RegisterRow(rt, 0, {-2, -1, 0, 1, 2}, "1");
  RegisterRow(rt, 1, {-2, -1, 0, 1, 2}, "2");
  RegisterRow(rt, 2, {-3, -2, -1, 0, 1, 2, 3}, "1");
  RegisterRow(rt, 3, {-4, -3, -2, -1, 0, 1, 2, 3, 4}, "1");
  RegisterRow(rt, 4, {-2, -1, 1, 2}, "3");  // a hole in the middle

  // Super blocks: plain, wanderer, shielded, fast.
  RegisterSuper(rt, 0, 0);
  RegisterSuper(rt, 1, 1);
  RegisterSuper(rt, 2, 2);
  RegisterSuper(rt, 3, 3);
}
