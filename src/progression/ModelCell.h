#pragma once
// What the robot and character screens share: the grid their cells stand in, and how a cell
// shows whether its entry is chosen, choosable or locked.

#include <functional>

#include "platform/engine.h"
#include "platform/ui.h"

namespace model_cell {

// Sizes `content` for `total` cells in rows of `perRow` and rests its top edge on its
// viewport's (its parent's) top edge; returns the content's height.
float LayOutContent(eng::GameObject& content, int total, int perRow, float rowHeight, float width);

// Spawns cells 1..total of `cellTemplate` into `content`, `stride` apart in a row and
// `rowHeight` apart from row to row, centred across; calls ini(cell, i) for each.
void SpawnCells(eng::Runtime& rt, eng::Template& cellTemplate, eng::GameObject& content, int total,
                int perRow, float stride, float rowHeight,
                const std::function<void(eng::GameObject&, int)>& ini);

// The chosen entry: its button off and its marker shown. Another unlocked one: marker, cover
// and hint gone, button on. A locked one: button off, lockedHint writes the hint, cover shown.
void ShowState(eng::Button& B, eng::GameObject* Mark, eng::GameObject* Unlock,
               eng::Text* UnlockText, bool unlocked, bool chosen,
               const std::function<void(eng::Text&)>& lockedHint);

}  // namespace model_cell
