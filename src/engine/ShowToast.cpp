#include <algorithm>

#include "engine/ToastTimer.h"
#include "platform/ui.h"

namespace eng {

namespace {

size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void ShowToast(Runtime& rt, const std::string& text, float seconds) {
  constexpr int kFont = 40;
  constexpr float kBandWidth = 700;  // the toast band's width at most
  constexpr float kBandTop = 24;     // its distance from the top edge
  GameObject& overlay = rt.Overlay();
  int live = 0;
  for (GameObject* c : overlay.Children())
    if (c->IsAlive() && c->Get<ToastTimer>()) ++live;

  // The longest line sets the width; every line adds one font height.
  size_t longest = 0, lines = 1, start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1, ++lines)
    longest = std::max(longest, CodePoints(text.substr(start, nl - start)));
  longest = std::max(longest, CodePoints(text.substr(start)));
  // A band at the top of the screen, narrower than the screen so that the corner buttons
  // (a panel's close button, the menu's settings) and everything lower stay clear.
  const float maxW = std::min(kBandWidth, static_cast<float>(rt.ScreenWidth()) - 80.0f);
  const float w = std::clamp(60.0f + kFont * static_cast<float>(longest), 200.0f, maxW);
  const float h = 40.0f + kFont * static_cast<float>(lines);

  GameObject& toast = overlay.AddChild("Toast");
  toast.SetSize({w, h});
  toast.SetAnchoredPosition(
      {0, rt.ScreenHeight() / 2.0f - kBandTop - h / 2 - static_cast<float>(live) * (h + 16.0f)});
  auto& bg = toast.Add<Image>();
  bg.color = {0.06f, 0.07f, 0.12f, 0.9f};
  bg.raycastTarget = false;
  bg.cornerRadius = 20;
  GameObject& label = toast.AddChild("Text");
  label.SetSize({w - 20.0f, h});
  auto& t = label.Add<Text>();
  t.text = text;
  t.fontSize = kFont;
  t.color = {1, 1, 1, 1};
  toast.Add<ToastTimer>(seconds);
}

}  // namespace eng
