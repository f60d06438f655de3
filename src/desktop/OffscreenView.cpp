/*
 * Draws a runtime's screen into an SDL surface in memory, through a RenderDevice that works at
 * once or on its own thread. Draw fills the surface, and SavePng then writes the picture to a
 * file. When no renderer could be made, both return early. SavePng asks the runtime of the last
 * Draw for its size again, so that runtime must still exist.
 */
#ifdef SB_HAVE_SDL
#include "desktop/OffscreenView.h"

#include "desktop/Screenshot.h"

namespace desk {

OffscreenView::OffscreenView(eng::Log& log, int width, int height, const std::string& font,
                             bool threaded)
    : log_(log) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    log_.Error(std::string("desktop: cannot draw offscreen: ") + SDL_GetError());
    return;
  }
  device_ = threaded ? std::make_unique<RenderDevice>(renderer_, nullptr)
                     : std::make_unique<RenderDevice>(renderer_);
  fonts_ = std::make_unique<FontLibrary>(log_, font);
  drawer_ = std::make_unique<Renderer>(*device_, log_, *fonts_);
  // Pixels may be written straight into the surface only without a render thread; with one, the
  // caller would race the replay.
  if (!threaded) drawer_->DrawInto(surface_);
}

OffscreenView::~OffscreenView() {
  drawer_.reset();  // its textures belong to the renderer
  fonts_.reset();
  // Asked before the device goes, because the answer decides who destroys the renderer.
  const bool threaded = device_ && device_->Threaded();
  device_.reset();  // a render thread destroys the renderer itself
  if (renderer_ && !threaded) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

ViewMapping OffscreenView::Mapping(const eng::Runtime& rt) const {
  return ViewMapping(rt.ScreenWidth(), rt.ScreenHeight(), surface_ ? surface_->w : 1,
                     surface_ ? surface_->h : 1);
}

void OffscreenView::Draw(eng::Runtime& rt) {
  if (!Ok()) return;
  drawer_->Draw(rt, Mapping(rt));
  if (device_->Threaded()) {
    // Handed over at once: the render thread draws it while the caller goes on.
    device_->Present();
    device_->HandOver();
    for (const std::string& m : device_->TakeMessages()) log_.Warn(m);
  }
  lastRt_ = &rt;
}

bool OffscreenView::SavePng(const std::string& file) {
  if (!Ok()) return false;
  SDL_Rect all{0, 0, surface_->w, surface_->h};
  // After a Draw only the mapping's viewport is saved; before one, the whole surface.
  if (lastRt_) {
    PixelRect v = Mapping(*lastRt_).Viewport();
    all = {int(v.x), int(v.y), int(v.w), int(v.h)};
  }
  return SaveScreenshot(*device_, all, file, log_);
}

}  // namespace desk
#endif
