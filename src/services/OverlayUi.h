#pragma once
// Builders for the service panels drawn on the runtime's overlay root (sign-in, real-name
// verification, notice board, player feed, ad screens): a cover that blocks the scene below,
// a panel, labels and buttons. Pictures come from Pic/UI when present, else plain rectangles.

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace services {

class OverlayUi {
 public:
  // A full-screen object on the overlay that swallows clicks (dimmed by `alpha`).
  static eng::GameObject& Cover(eng::Runtime& rt, const std::string& name, float alpha);
  // A framed panel centred on `parent`.
  static eng::GameObject& Panel(eng::GameObject& parent, eng::Vec2 size);
  static eng::Text& Label(eng::GameObject& parent, const std::string& name, const std::string& text,
                          eng::Vec2 pos, eng::Vec2 size, int fontSize,
                          eng::Color color = {0.15f, 0.1f, 0.05f, 1});
  // `style`: "Green", "Red", "Blue", "Orange" or "" (Pic/UI/Button<style>).
  static eng::Button& MakeButton(eng::GameObject& parent, const std::string& name,
                                 const std::string& text, eng::Vec2 pos, eng::Vec2 size,
                                 const std::string& style, std::function<void()> onClick);
  // Destroys the object with that id if it is still alive.
  static void Close(eng::Runtime& rt, eng::ObjectId id);
};

}  // namespace services
