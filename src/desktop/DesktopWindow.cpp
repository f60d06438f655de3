#ifdef SB_HAVE_SDL
#include "desktop/DesktopWindow.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace desk {

DesktopWindow::DesktopWindow(eng::Log& log, int logicalW, int logicalH, const std::string& title,
                             const std::string& iconFile)
    : log_(log), logicalW_(logicalW), logicalH_(logicalH) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    log_.Error(std::string("desktop: cannot start the video system: ") + SDL_GetError());
    return;
  }
  // Portrait window at 90 % of the usable display height, keeping the logical shape.
  int h = 960;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0)
    h = std::max(320, int(usable.h * 0.9));
  int w = std::max(180, h * logicalW / logicalH);
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    log_.Error(std::string("desktop: cannot open the window: ") + SDL_GetError());
    return;
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  if (!iconFile.empty()) {
    if (SDL_Surface* icon = IMG_Load(iconFile.c_str())) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  // A software renderer draws into the window's own surface. Without this hint SDL first opens a
  // hidden OpenGL window to judge whether to show that surface through a texture, and a
  // software OpenGL (Mesa on a machine without a GPU) then keeps about 30 MB for the whole run.
  // At default priority, so SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  // SDL queues draws and sends them at the frame's end, merging neighbours that share a
  // texture and blend into one call, unless a driver is named (SDL_RENDER_DRIVER): then it
  // sends every draw at once, in case the program draws with OpenGL itself. This one never
  // does, and a call costs the same as many quads. At default priority, so
  // SDL_RENDER_BATCHING in the environment still decides.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_BATCHING, "1", SDL_HINT_DEFAULT);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  vsync_ = renderer_ != nullptr;
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    log_.Error(std::string("desktop: cannot create a renderer: ") + SDL_GetError());
    return;
  }
  SDL_RendererInfo info;
  bool threaded = false;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    vsync_ = vsync_ && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    // An OpenGL renderer moves to a thread of its own. Only with batching: without it, SDL
    // would send the viewport of a resize to the driver from this thread, inside the events.
    const char* env = std::getenv("SB_RENDER_THREAD");
    threaded =
        (std::strcmp(info.name, "opengl") == 0 || std::strcmp(info.name, "opengles2") == 0) &&
        SDL_GetHintBoolean(SDL_HINT_RENDER_BATCHING, SDL_TRUE) &&
        !(env && std::strcmp(env, "0") == 0);
    log_.Info(std::string("desktop: renderer ") + info.name + (vsync_ ? " with vsync" : "") +
              (threaded ? " on a render thread" : ""));
  }
  device_ = threaded ? std::make_unique<RenderDevice>(renderer_, window_)
                     : std::make_unique<RenderDevice>(renderer_);
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    frameSeconds_ = 1.0 / mode.refresh_rate;
  lastPresent_ = SDL_GetPerformanceCounter();
}

DesktopWindow::~DesktopWindow() {
  const bool threaded = device_ && device_->Threaded();
  device_.reset();  // a render thread draws what is left and destroys the renderer itself
  if (renderer_ && !threaded) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The renderer's output is the window's drawable (what SDL's OpenGL renderer answers itself):
// asked of the window, not of a renderer another thread is using.
void DesktopWindow::OutputSize(int* w, int* h) const {
  if (!renderer_) return;
  if (device_->Threaded())
    SDL_GL_GetDrawableSize(window_, w, h);
  else
    SDL_GetRendererOutputSize(renderer_, w, h);
}

ViewMapping DesktopWindow::Mapping() const {
  int w = logicalW_, h = logicalH_;
  OutputSize(&w, &h);
  return ViewMapping(logicalW_, logicalH_, w, h);
}

eng::Vec2 DesktopWindow::ToDrawable(float x, float y) const {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  OutputSize(&dw, &dh);
  return {x * float(dw) / float(std::max(1, ww)), y * float(dh) / float(std::max(1, wh))};
}

WindowEvents DesktopWindow::Poll(WindowPointer& pointer) {
  WindowEvents out;
  if (device_) device_->WaitIdle();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        out.closed = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.closed = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          pointer.Press(ToDrawable(float(e.button.x), float(e.button.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          pointer.Release();
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          pointer.Move(ToDrawable(float(e.motion.x), float(e.motion.y)));
        break;
      case SDL_MOUSEWHEEL:
        out.wheel += e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The first finger down is the pointer until it lifts; others are ignored.
        if (e.type == SDL_FINGERDOWN && !fingerDown_) {
          fingerDown_ = true;
          finger_ = e.tfinger.fingerId;
        } else if (!fingerDown_ || e.tfinger.fingerId != finger_) {
          break;
        }
        int dw = 1, dh = 1;
        OutputSize(&dw, &dh);
        eng::Vec2 px{e.tfinger.x * float(dw), e.tfinger.y * float(dh)};
        if (e.type == SDL_FINGERDOWN) pointer.Press(px);
        if (e.type == SDL_FINGERMOTION) pointer.Move(px);
        if (e.type == SDL_FINGERUP) {
          pointer.Move(px);
          pointer.Release();
          fingerDown_ = false;
        }
        break;
      }
      default:
        break;
    }
  }
  if (device_) {
    device_->HandOver();
    for (const std::string& m : device_->TakeMessages()) log_.Warn(m);
  }
  return out;
}

void DesktopWindow::Present() {
  if (device_) device_->Present();
  uint64_t freq = SDL_GetPerformanceFrequency();
  // Without vsync, or while minimised (where a present may not wait), keep to the display's rate.
  const bool hidden = SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN);
  if (!vsync_ || hidden) {
    double spent = double(SDL_GetPerformanceCounter() - lastPresent_) / double(freq);
    if (spent < frameSeconds_) SDL_Delay(Uint32((frameSeconds_ - spent) * 1000));
  }
  lastPresent_ = SDL_GetPerformanceCounter();
}

}  // namespace desk
#endif
