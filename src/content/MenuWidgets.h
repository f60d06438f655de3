#pragma once
// Small builders for the screens and the game field: framed panels, labels, pictures, buttons.
// One rule for all of them: a noun (Node, Label, Panel, TextButton, IconButton, CloseButton,
// RedDot) makes a new child of `parent` and takes (parent, name, pos, size, definition); a verb
// (AddText, AddPicture) puts a component on the object it is given. Definitions are plain
// structs meant for designated initialisers: {.text = "开始", .fontSize = 60, .bold = true}.
// A missing picture draws a plain rectangle (rounded, in the fallback colour when one is given).

#include <optional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace menu {

inline constexpr eng::Color kInk{0.18f, 0.16f, 0.28f, 1};  // dark text on light panels
inline constexpr eng::Color kWhite{1, 1, 1, 1};
inline constexpr eng::Color kGold{1, 0.82f, 0.25f, 1};
inline constexpr eng::Color kDim{0.02f, 0.03f, 0.08f, 0.62f};  // behind a screen's panel

// What a text shows and how.
struct TextDef {
  std::string text;
  int fontSize = 40;
  eng::Color color = kInk;
  bool bold = false;
  bool outline = false;   // a dark rim that keeps the text readable on pictures
  bool ellipsis = false;  // one line, "…" when too wide
};

// A picture of "Pic/...".
struct PictureDef {
  std::string path;
  eng::Color tint = kWhite;
  // Without the picture: a rounded rectangle of this colour (unset: a square one of the tint).
  std::optional<eng::Color> fallback;
  float slice = 0;     // nine-slice border in picture pixels
  bool clicks = true;  // blocks clicks to what lies below
};

// A button's look: its nine-slice back, and either a label (its only text) or an icon.
struct ButtonDef {
  std::string picture = "Pic/UI/Button";
  std::string label;
  int fontSize = 48;
  std::string icon;  // IconButton: "Pic/UI/Close", "Pic/UI/Plus", ...
};

enum class Shade { kLight, kDark };  // "Pic/UI/Panel" or "Pic/UI/PanelDark"

// ---------------------------------------------------------------- on the object given
eng::Text& AddText(eng::GameObject& o, const TextDef& d);
eng::Image& AddPicture(eng::GameObject& o, const PictureDef& d);
// A full-screen dimming layer that swallows clicks, on the screen's root object.
void DimRoot(eng::GameObject& root);
// The panel pops in (scale and fade) when its screen opens; returns the panel.
eng::GameObject& Pop(eng::GameObject& panel);

// ---------------------------------------------------------------- new children
// An empty child at an anchored position with a size.
eng::GameObject& Node(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                      eng::Vec2 size);
// A text on a new child.
eng::Text& Label(eng::GameObject& parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size,
                 const TextDef& d);
// A nine-slice panel.
eng::GameObject& Panel(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                       eng::Vec2 size, Shade shade = Shade::kLight);
// A button with a nine-slice picture and its label.
eng::Button& TextButton(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                        eng::Vec2 size, const ButtonDef& d);
// A button that shows only an icon on its back.
eng::Button& IconButton(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                        eng::Vec2 size, const ButtonDef& d);
// The round close button at the top-right corner of a panel.
eng::Button& CloseButton(eng::GameObject& panel);
// A small red dot at the top-right corner of a button: something waits behind it.
eng::GameObject& RedDot(eng::GameObject& button);

}  // namespace menu
