#pragma once
// Builders for the service panels drawn on the runtime's overlay root (sign-in, real-name
// verification, notice board, player feed, ad screens): a cover that blocks the scene below,
// a panel, labels and buttons. Pictures come from Pic/UI when present, else plain rectangles.

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace eng {

class OverlayUi {
 public:
  // A full-screen object on the overlay that swallows clicks (dimmed by `alpha`).
  static GameObject& Cover(Runtime& rt, const std::string& name, float alpha);
  // A framed panel centred on `parent`.
  static GameObject& Panel(GameObject& parent, Vec2 size);
  static Text& Label(GameObject& parent, const std::string& name, const std::string& text, Vec2 pos,
                     Vec2 size, int fontSize, Color color = {0.15f, 0.1f, 0.05f, 1});
  // `style`: "Green", "Red", "Blue", "Orange" or "" (Pic/UI/Button<style>).
  static Button& MakeButton(GameObject& parent, const std::string& name, const std::string& text,
                            Vec2 pos, Vec2 size, const std::string& style,
                            std::function<void()> onClick);
  // Destroys the object with that id if it is still alive.
  static void Close(Runtime& rt, ObjectId id);
};

}  // namespace eng
