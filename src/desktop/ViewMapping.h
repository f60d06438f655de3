#pragma once
// The window's view of the logical screen: the mapping both front ends share.
#include "draw/ViewMapping.h"

namespace desk {
using draw::PixelRect;
using draw::ViewMapping;
}  // namespace desk
