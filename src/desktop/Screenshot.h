#pragma once
// Saves part of what a renderer has drawn (before it is presented) as a PNG file.
#ifdef SB_HAVE_SDL

#include <SDL.h>

#include <string>

#include "platform/engine.h"

namespace desk {

bool SaveScreenshot(SDL_Renderer* renderer, const SDL_Rect& area, const std::string& file,
                    eng::Log& log);

}  // namespace desk

#endif
