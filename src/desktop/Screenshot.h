#pragma once
// Saves part of what a renderer has drawn (before it is presented) as a PNG file; a threaded
// device first draws everything recorded.
#ifdef SB_HAVE_SDL

#include <SDL.h>

#include <string>

#include "desktop/RenderDevice.h"
#include "platform/engine.h"

namespace desk {

bool SaveScreenshot(RenderDevice& device, const SDL_Rect& area, const std::string& file,
                    eng::Log& log);

}  // namespace desk

#endif
