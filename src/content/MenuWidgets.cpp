/*
 * Builds menu and game-field objects in code from small definition structs. The child builders go
 * through Node, which creates, places and sizes the object, and then hang pictures, texts or a
 * button on it. AddPicture settles what is drawn when a picture does not load. CloseButton and
 * RedDot work out their place from the size of the object they are given, so that object must have
 * its final size before the call.
 */
#include "content/MenuWidgets.h"

#include "content/Presentation.h"

namespace menu {

namespace {
constexpr eng::Color kButtonBlue{0.3f, 0.55f, 0.95f, 1};  // a button without its picture
}  // namespace

eng::Text& AddText(eng::GameObject& o, const TextDef& d) {
  eng::Text& t = o.Add<eng::Text>();
  t.text = d.text;
  t.fontSize = d.fontSize;
  t.color = d.color;
  t.bold = d.bold;
  t.outline = d.outline;
  t.ellipsis = d.ellipsis;
  return t;
}

eng::Image& AddPicture(eng::GameObject& o, const PictureDef& d) {
  eng::Image& img = o.Add<eng::Image>();
  img.sprite = o.Rt().LoadSprite(d.path);
  // Groups as (sprite or no fallback) ? tint : fallback, so the optional is read only when it
  // holds a colour. A loaded picture takes the tint even when a fallback is given.
  img.color = img.sprite || !d.fallback ? d.tint : *d.fallback;
  if (!img.sprite && d.fallback) img.cornerRadius = 24;
  img.sliceBorder = d.slice;
  img.raycastTarget = d.clicks;
  return img;
}

void DimRoot(eng::GameObject& root) {
  root.SetSize({1080, 1920});
  eng::Image& dim = root.Add<eng::Image>();
  dim.color = kDim;
  dim.raycastTarget = true;
}

eng::GameObject& Pop(eng::GameObject& panel) {
  panel.Add<PopIn>();
  return panel;
}

eng::GameObject& Node(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                      eng::Vec2 size) {
  eng::GameObject& o = parent.AddChild(name);
  o.SetAnchoredPosition(pos);
  o.SetSize(size);
  return o;
}

eng::Text& Label(eng::GameObject& parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size,
                 const TextDef& d) {
  return AddText(Node(parent, name, pos, size), d);
}

eng::GameObject& Panel(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                       eng::Vec2 size, Shade shade) {
  eng::GameObject& o = Node(parent, name, pos, size);
  const bool dark = shade == Shade::kDark;
  AddPicture(
      o, {.path = dark ? "Pic/UI/PanelDark" : "Pic/UI/Panel",
          .fallback = dark ? eng::Color{0.1f, 0.12f, 0.25f, 0.85f} : eng::Color{1, 0.97f, 0.9f, 1},
          .slice = 60});
  return o;
}

eng::Button& TextButton(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                        eng::Vec2 size, const ButtonDef& d) {
  eng::GameObject& o = Node(parent, name, pos, size);
  AddPicture(o, {.path = d.picture, .fallback = kButtonBlue, .slice = 40});
  eng::Button& b = o.Add<eng::Button>();
  Label(o, "Label", {0, 4}, size,
        {.text = d.label, .fontSize = d.fontSize, .color = kWhite, .bold = true, .outline = true});
  return b;
}

eng::Button& IconButton(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                        eng::Vec2 size, const ButtonDef& d) {
  eng::GameObject& o = Node(parent, name, pos, size);
  AddPicture(o, {.path = d.picture, .fallback = kButtonBlue, .slice = 40});
  eng::Button& b = o.Add<eng::Button>();
  // The icon keeps the button's proportions: a 120 × 120 button gets a 66 × 66 icon.
  eng::GameObject& i = Node(o, "Icon", {0, 0}, {size.x * 0.55f, size.y * 0.55f});
  // With clicks off, the icon does not block a press meant for the button's back beneath it.
  AddPicture(i, {.path = d.icon, .fallback = kWhite, .clicks = false}).preserveAspect = true;
  return b;
}

eng::Button& CloseButton(eng::GameObject& panel) {
  // Read once: on a 900 × 1200 panel the button's centre lands at (375, 525) and its right edge at
  // 435, 15 units inside the panel's 450. Resizing the panel later does not move it.
  const eng::Vec2 s = panel.Size();
  // Inside the panel's corner, clear of its rim.
  eng::GameObject& o = Node(panel, "Close", {s.x / 2 - 75, s.y / 2 - 75}, {120, 120});
  AddPicture(o, {.path = "Pic/UI/Close", .fallback = eng::Color{0.9f, 0.3f, 0.3f, 1}})
      .preserveAspect = true;
  return o.Add<eng::Button>();
}

eng::GameObject& RedDot(eng::GameObject& button) {
  const eng::Vec2 s = button.Size();
  // The dot overhangs the corner by 4 units: on a 200 × 200 button its centre is at (82, 82) and
  // it reaches 104.
  eng::GameObject& dot = Node(button, "RedDot", {s.x / 2 - 18, s.y / 2 - 18}, {44, 44});
  eng::Image& rim = dot.Add<eng::Image>();
  rim.color = kWhite;
  // Half of the 44-unit side, which makes the square a circle; the 34-unit fill with radius 17
  // leaves a white ring 5 units wide.
  rim.cornerRadius = 22;
  rim.raycastTarget = false;
  eng::Image& fill = Node(dot, "Fill", {0, 0}, {34, 34}).Add<eng::Image>();
  fill.color = {0.92f, 0.16f, 0.14f, 1};
  fill.cornerRadius = 17;
  fill.raycastTarget = false;
  // Starts hidden; whoever holds the returned dot switches it on, as MenuShow::Refresh does with
  // its dots.
  dot.SetActive(false);
  return dot;
}

}  // namespace menu
