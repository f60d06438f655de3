/*
 * Places cells on a grid measured from the content's centre and switches a cell between its three
 * states. LayOutContent has to run before SpawnCells, which reads the content's height back to
 * find the top row.
 */
#include "progression/ModelCell.h"

namespace model_cell {

float LayOutContent(eng::GameObject& content, int total, int perRow, float rowHeight, float width) {
  // Rounds up so that a part-filled last row has room: 7 cells in rows of 3 give 9 / 3 = 3 rows.
  const int rows = total > 0 ? (total + perRow - 1) / perRow : 0;
  const float height = static_cast<float>(rows) * rowHeight;
  content.SetSize({width, height});
  if (const eng::GameObject* view = content.Parent())
    content.SetAnchoredPosition({0, (view->Size().y - height) / 2});
  return height;
}

void SpawnCells(eng::Runtime& rt, eng::Template& cellTemplate, eng::GameObject& content, int total,
                int perRow, float stride, float rowHeight,
                const std::function<void(eng::GameObject&, int)>& ini) {
  const float height = content.Size().y;
  // Column offsets are symmetric about zero: −1, 0, 1 for three per row, −0.5, 0.5 for two.
  const float firstColumn = -static_cast<float>(perRow - 1) / 2;
  for (int i = 1; i <= total; ++i) {
    eng::GameObject* cell = rt.Spawn(cellTemplate, &content);
    // A failed spawn leaves a gap; later cells keep their places because position depends on i
    // alone.
    if (!cell) continue;
    const int row = (i - 1) / perRow, col = (i - 1) % perRow;
    cell->SetAnchoredPosition({(firstColumn + static_cast<float>(col)) * stride,
                               height / 2 - (static_cast<float>(row) + 0.5f) * rowHeight});
    ini(*cell, i);
  }
}

void ShowState(eng::Button& B, eng::GameObject* Mark, eng::GameObject* Unlock,
               eng::Text* UnlockText, bool unlocked, bool chosen,
               const std::function<void(eng::Text&)>& lockedHint) {
  if (unlocked) {
    if (chosen) {
      B.interactable = false;
      if (Mark) Mark->SetActive(true);
    } else {
      if (Mark) Mark->SetActive(false);
      if (Unlock) Unlock->SetActive(false);
      if (UnlockText) UnlockText->text = "";
      B.interactable = true;
    }
  } else {
    B.interactable = false;
    if (UnlockText) lockedHint(*UnlockText);
    if (Unlock) Unlock->SetActive(true);
  }
}

}  // namespace model_cell
