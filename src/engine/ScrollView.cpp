/*
 * Scrolls content by shifting it from the resting position saved in OnCreate, clamped to how far
 * it outsizes the view.
 */
#include <algorithm>

#include "platform/ui.h"

namespace eng {

void ScrollView::OnCreate() {
  if (content) restPosition = content->AnchoredPosition();
  offset = {};
}

Vec2 ScrollView::MaxOffset() const {
  if (!content) return {};
  const Vec2 view = Object().Size(), full = content->Size();
  return {std::max(0.0f, full.x - view.x), std::max(0.0f, full.y - view.y)};
}

void ScrollView::ScrollBy(Vec2 delta) {
  if (!content) return;
  const Vec2 m = MaxOffset();
  // Content 500 wide in a 300 view keeps x within -200..0; content that fits cannot move.
  if (horizontal) offset.x = std::clamp(offset.x + delta.x, -m.x, 0.0f);
  if (vertical) offset.y = std::clamp(offset.y + delta.y, 0.0f, m.y);
  content->SetAnchoredPosition({restPosition.x + offset.x, restPosition.y + offset.y});
}

}  // namespace eng
