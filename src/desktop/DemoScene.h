#pragma once
// "DesktopDemo": a scene that shows what the renderer draws before the game's own screens
// exist: a field of blocks whose labels change every frame, Chinese texts in every style,
// buttons (one disabled), a scroll view and a toast.

#include "platform/engine.h"

namespace desk {

inline constexpr char kDemoScene[] = "DesktopDemo";

void RegisterDemoScene(eng::Runtime& rt);

// Fills `parent` with a field of rows × columns blocks, each with a durability label (the
// render benchmark's heavy frame).
void BuildDemoField(eng::GameObject& parent, int rows, int columns);

}  // namespace desk
