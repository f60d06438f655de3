#pragma once
// The portrait window: about 90 % of the display's height at start, resizable, with a title
// and icon; an accelerated renderer synchronised to the display (software when none is
// available). Events become pointer samples, a wheel amount and a close request.
// An OpenGL renderer draws on a render thread (see RenderDevice): the window and its events
// stay on this thread, which only records frames; SB_RENDER_THREAD=0 in the environment draws
// on this thread instead. Events are taken only while the render thread is idle (SDL's renderer
// watches the window's events and changes its own state on a resize), and the frame presented
// last is handed to it right after them.
#ifdef SB_HAVE_SDL

#include <SDL.h>

#include <memory>
#include <string>

#include "desktop/RenderDevice.h"
#include "desktop/ViewMapping.h"
#include "desktop/WindowPointer.h"
#include "platform/engine.h"

namespace desk {

struct WindowEvents {
  bool closed = false;
  float wheel = 0;  // notches, positive away from the user
};

class DesktopWindow {
 public:
  DesktopWindow(eng::Log& log, int logicalW, int logicalH, const std::string& title,
                const std::string& iconFile);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  bool Ok() const { return renderer_ != nullptr; }
  RenderDevice& Device() const { return *device_; }
  SDL_Window* Window() const { return window_; }
  // Handles every pending event, feeding the pointer.
  WindowEvents Poll(WindowPointer& pointer);
  ViewMapping Mapping() const;  // the logical screen in the drawable's pixels right now
  // Shows the frame (threaded: closes it, to be handed over at the next Poll); without vsync,
  // waits out the rest of the display's frame time.
  void Present();

 private:
  eng::Vec2 ToDrawable(float x, float y) const;  // window coordinates → drawable pixels
  void OutputSize(int* w, int* h) const;         // the drawable's pixels

  eng::Log& log_;
  int logicalW_, logicalH_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<RenderDevice> device_;
  bool vsync_ = false;
  double frameSeconds_ = 1.0 / 60;
  uint64_t lastPresent_ = 0;
  SDL_FingerID finger_ = 0;
  bool fingerDown_ = false;
};

}  // namespace desk

#endif
