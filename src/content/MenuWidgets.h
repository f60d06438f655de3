#pragma once
// Small builders for the menu's screens: framed panels, labels, picture buttons. Every piece
// copes with a missing picture (a plain rounded rectangle in the given colour is drawn).

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace menu {

inline constexpr eng::Color kInk{0.18f, 0.16f, 0.28f, 1};  // dark text on light panels
inline constexpr eng::Color kWhite{1, 1, 1, 1};
inline constexpr eng::Color kGold{1, 0.82f, 0.25f, 1};
inline constexpr eng::Color kDim{0.02f, 0.03f, 0.08f, 0.62f};  // behind a screen's panel

// A child object at an anchored position with a size.
eng::GameObject& Node(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                      eng::Vec2 size);

// An image of "Pic/..." on the object; `fallback` tints the plain rectangle without it.
eng::Image& Picture(eng::GameObject& o, const std::string& path, eng::Color fallback,
                    float slice = 0);

// A text on a new child.
eng::Text& Label(eng::GameObject& parent, const std::string& name, const std::string& text,
                 int fontSize, eng::Vec2 pos, eng::Vec2 size, eng::Color color = kInk,
                 bool bold = false, bool outline = false);

// A full-screen dimming layer that swallows clicks, on the screen's root object.
void DimRoot(eng::GameObject& root);

// A nine-slice panel ("Pic/UI/Panel" or "Pic/UI/PanelDark") as a new child.
eng::GameObject& Panel(eng::GameObject& parent, const std::string& name, eng::Vec2 pos,
                       eng::Vec2 size, bool dark = false);

// The panel pops in (scale and fade) when its screen opens; returns the panel.
eng::GameObject& Pop(eng::GameObject& panel);

// A small red dot at the top-right corner of a button: something waits behind it.
eng::GameObject& RedDot(eng::GameObject& button);

// A button with a nine-slice picture ("Pic/UI/Button", "Pic/UI/ButtonGreen", ...) and a label.
// The label is the button's only text.
eng::Button& TextButton(eng::GameObject& parent, const std::string& name,
                        const std::string& picture, const std::string& label, int fontSize,
                        eng::Vec2 pos, eng::Vec2 size);

// A button that shows only an icon ("Pic/UI/Close", "Pic/UI/Plus", ...) on a coloured back.
eng::Button& IconButton(eng::GameObject& parent, const std::string& name, const std::string& back,
                        const std::string& icon, eng::Vec2 pos, eng::Vec2 size);

// The round close button at the top-right corner of a panel.
eng::Button& CloseButton(eng::GameObject& panel);

}  // namespace menu
