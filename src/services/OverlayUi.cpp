/*
 * Assembles modal panels from overlay objects: a caller makes a cover, puts a panel on it, then
 * hangs labels and buttons under the panel. Each builder adds a child object, sizes it and returns
 * a reference to what it made. Panels and buttons ask the runtime for a sprite and fall back to a
 * coloured rounded rectangle when it gives none. No state is kept here between calls, so closing
 * goes by object id.
 */
#include "services/OverlayUi.h"

namespace services {

using namespace eng;  // the platform types these services implement

GameObject& OverlayUi::Cover(Runtime& rt, const std::string& name, float alpha) {
  GameObject& cover = rt.Overlay().AddChild(name);
  cover.SetSize({static_cast<float>(rt.ScreenWidth()), static_cast<float>(rt.ScreenHeight())});
  auto& img = cover.Add<Image>();
  img.color = {0, 0, 0, alpha};
  // Set whatever alpha is, so that even a fully clear cover is a target for clicks.
  img.raycastTarget = true;
  return cover;
}

GameObject& OverlayUi::Panel(GameObject& parent, Vec2 size) {
  GameObject& panel = parent.AddChild("Panel");
  panel.SetSize(size);
  auto& img = panel.Add<Image>();
  img.sprite = parent.Rt().LoadSprite("Pic/UI/Panel");
  if (img.sprite)
    img.sliceBorder = 60;
  else {
    img.color = {0.98f, 0.95f, 0.88f, 1};
    img.cornerRadius = 30;
  }
  return panel;
}

Text& OverlayUi::Label(GameObject& parent, const std::string& name, const std::string& text,
                       Vec2 pos, Vec2 size, int fontSize, Color color) {
  GameObject& o = parent.AddChild(name);
  o.SetAnchoredPosition(pos);
  o.SetSize(size);
  auto& t = o.Add<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

Button& OverlayUi::MakeButton(GameObject& parent, const std::string& name, const std::string& text,
                              Vec2 pos, Vec2 size, const std::string& style,
                              std::function<void()> onClick) {
  GameObject& o = parent.AddChild(name);
  o.SetAnchoredPosition(pos);
  o.SetSize(size);
  auto& img = o.Add<Image>();
  img.sprite = parent.Rt().LoadSprite("Pic/UI/Button" + style);
  if (img.sprite)
    img.sliceBorder = 40;
  else {
    // Without a picture only "Red" looks different; the other styles, the empty one included, turn
    // green.
    img.color = style == "Red" ? Color{0.85f, 0.3f, 0.25f, 1} : Color{0.3f, 0.7f, 0.35f, 1};
    img.cornerRadius = 20;
  }
  auto& b = o.Add<Button>();
  b.onClick = std::move(onClick);
  // The caption covers the whole button and its font follows the height: a button 110 high gets
  // size 46.
  Label(o, "Text", text, {0, 0}, size, static_cast<int>(size.y * 0.42f), {1, 1, 1, 1}).outline =
      true;
  return b;
}

void OverlayUi::Close(Runtime& rt, ObjectId id) {
  if (GameObject* o = rt.Find(id)) rt.Destroy(*o);
}

}  // namespace services
