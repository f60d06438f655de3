#include "content/MenuWidgets.h"

#include "content/Presentation.h"

namespace menu {

eng::GameObject& Node(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                      eng::Vec2 size) {
  eng::GameObject& o = parent.AddChild(name);
  o.SetAnchoredPosition(pos);
  o.SetSize(size);
  return o;
}

eng::Image& Picture(eng::GameObject& o, const std::string& path, eng::Color fallback, float slice) {
  eng::Image& img = o.Add<eng::Image>();
  img.sprite = o.Rt().LoadSprite(path);
  img.color = img.sprite ? kWhite : fallback;
  if (!img.sprite) img.cornerRadius = 24;
  img.sliceBorder = slice;
  return img;
}

eng::Text& Label(eng::GameObject& parent, const std::string& name, const std::string& text,
                 int fontSize, eng::Vec2 pos, eng::Vec2 size, eng::Color color, bool bold,
                 bool outline) {
  eng::GameObject& o = Node(parent, name, pos, size);
  eng::Text& t = o.Add<eng::Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = color;
  t.bold = bold;
  t.outline = outline;
  return t;
}

void DimRoot(eng::GameObject& root) {
  root.SetSize({1080, 1920});
  eng::Image& dim = root.Add<eng::Image>();
  dim.color = kDim;
  dim.raycastTarget = true;
}

eng::GameObject& Panel(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                       eng::Vec2 size, bool dark) {
  eng::GameObject& o = Node(parent, name, pos, size);
  Picture(o, dark ? "Pic/UI/PanelDark" : "Pic/UI/Panel",
          dark ? eng::Color{0.1f, 0.12f, 0.25f, 0.85f} : eng::Color{1, 0.97f, 0.9f, 1}, 60);
  return o;
}

eng::GameObject& Pop(eng::GameObject& panel) {
  panel.Add<PopIn>();
  return panel;
}

eng::GameObject& RedDot(eng::GameObject& button) {
  const eng::Vec2 s = button.Size();
  eng::GameObject& dot = Node(button, "RedDot", {s.x / 2 - 18, s.y / 2 - 18}, {44, 44});
  eng::Image& rim = dot.Add<eng::Image>();
  rim.color = kWhite;
  rim.cornerRadius = 22;
  rim.raycastTarget = false;
  eng::Image& fill = Node(dot, "Fill", {0, 0}, {34, 34}).Add<eng::Image>();
  fill.color = {0.92f, 0.16f, 0.14f, 1};
  fill.cornerRadius = 17;
  fill.raycastTarget = false;
  dot.SetActive(false);
  return dot;
}

eng::Button& TextButton(eng::GameObject& parent, const std::string& name,
                        const std::string& picture, const std::string& label, int fontSize,
                        eng::Vec2 pos, eng::Vec2 size) {
  eng::GameObject& o = Node(parent, name, pos, size);
  Picture(o, picture, {0.3f, 0.55f, 0.95f, 1}, 40);
  eng::Button& b = o.Add<eng::Button>();
  Label(o, "Label", label, fontSize, {0, 4}, size, kWhite, true, true);
  return b;
}

eng::Button& IconButton(eng::GameObject& parent, const std::string& name, const std::string& back,
                        const std::string& icon, eng::Vec2 pos, eng::Vec2 size) {
  eng::GameObject& o = Node(parent, name, pos, size);
  Picture(o, back, {0.3f, 0.55f, 0.95f, 1}, 40);
  eng::Button& b = o.Add<eng::Button>();
  eng::GameObject& i = Node(o, "Icon", {0, 0}, {size.x * 0.55f, size.y * 0.55f});
  eng::Image& img = Picture(i, icon, kWhite);
  img.raycastTarget = false;
  img.preserveAspect = true;
  return b;
}

eng::Button& CloseButton(eng::GameObject& panel) {
  const eng::Vec2 s = panel.Size();
  // Inside the panel's corner, clear of its rim.
  eng::GameObject& o = Node(panel, "Close", {s.x / 2 - 75, s.y / 2 - 75}, {120, 120});
  Picture(o, "Pic/UI/Close", {0.9f, 0.3f, 0.3f, 1});
  o.Get<eng::Image>()->preserveAspect = true;
  return o.Add<eng::Button>();
}

}  // namespace menu
