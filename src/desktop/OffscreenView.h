#pragma once
// The renderer drawing into memory instead of a window (SDL's software renderer on a surface):
// the headless screenshot, the render benchmark and the renderer's tests use it. Needs no
// display.
#ifdef SB_HAVE_SDL

#include <SDL.h>

#include <memory>
#include <string>

#include "desktop/FontLibrary.h"
#include "desktop/Renderer.h"
#include "desktop/ViewMapping.h"

namespace desk {

class OffscreenView {
 public:
  // A picture of width × height pixels showing the runtime's logical screen.
  // `font`: the window.font setting (empty: the game's font). `threaded`: drawn by a render
  // thread from recorded frames, as a GPU window is (the pixels are then SDL's own drawing, not
  // written directly); Surface then waits for the frames handed over.
  OffscreenView(eng::Log& log, int width, int height, const std::string& font = {},
                bool threaded = false);
  ~OffscreenView();
  OffscreenView(const OffscreenView&) = delete;
  OffscreenView& operator=(const OffscreenView&) = delete;

  bool Ok() const { return renderer_ != nullptr; }
  void Draw(eng::Runtime& rt);
  bool SavePng(const std::string& file);
  Renderer& Drawer() { return *drawer_; }
  RenderDevice& Device() { return *device_; }
  ViewMapping Mapping(const eng::Runtime& rt) const;
  SDL_Surface* Surface() const {  // ARGB8888 pixels of the last Draw
    if (device_) device_->WaitIdle();
    return surface_;
  }

 private:
  eng::Log& log_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<RenderDevice> device_;
  std::unique_ptr<FontLibrary> fonts_;
  std::unique_ptr<Renderer> drawer_;
  eng::Runtime* lastRt_ = nullptr;
};

}  // namespace desk

#endif
