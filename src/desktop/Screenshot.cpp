/*
 * Copies a rectangle of the drawn picture into a temporary 32-bit surface, makes it opaque and
 * writes it as a PNG, logging either outcome.
 */
#ifdef SB_HAVE_SDL
#include "desktop/Screenshot.h"

#include <SDL_image.h>

namespace desk {

bool SaveScreenshot(RenderDevice& device, const SDL_Rect& area, const std::string& file,
                    eng::Log& log) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    log.Error(std::string("desktop: screenshot: ") + SDL_GetError());
    return false;
  }
  bool ok = device.ReadPixels(area, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
  if (ok) {
    // The picture is opaque whatever the renderer's alpha holds.
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    auto* px = static_cast<Uint32*>(s->pixels);
    // The pitch is in bytes and px steps in four-byte pixels, hence the division. Alpha is the top
    // byte of ARGB8888, so 0x00123456 becomes 0xFF123456.
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) px[y * (s->pitch / 4) + x] |= 0xFF000000u;
    ok = IMG_SavePNG(s, file.c_str()) == 0;
  }
  if (ok)
    log.Info("desktop: screenshot saved to " + file);
  else
    log.Error("desktop: cannot save the screenshot to " + file + ": " + SDL_GetError());
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace desk
#endif
