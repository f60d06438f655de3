/*
 * Turns drawing calls into Cmd records and runs them through one switch, Run, either at once or
 * later on a render thread. A threaded frame moves through three lists by swapping: calls fill
 * `recording_`, Present moves it to `closed_`, and Submit moves that to `working_`, which Loop
 * replays. `busy_`, guarded by `mutex_`, says who owns `working_`: the render thread while it is
 * true, the submitting thread otherwise. The recording side has no lock, so its calls must all
 * come from one thread. Lists must be submitted in the order they were recorded, since later
 * commands rely on the textures and state of earlier ones.
 */
#ifdef SB_HAVE_SDL
#include "desktop/RenderDevice.h"

#include <pthread.h>
#include <time.h>

#include <cstring>
#include <utility>

namespace desk {

RenderDevice::RenderDevice(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
    software_ = info.flags & SDL_RENDERER_SOFTWARE;
    name_ = info.name;
  }
}

// Without a window there is no context to move, but the render thread starts all the same.
RenderDevice::RenderDevice(SDL_Renderer* renderer, SDL_Window* window) : RenderDevice(renderer) {
  if (window) {
    // An OpenGL context is current on one thread at a time: this one lets it go, and the render
    // thread takes it before its first call.
    window_ = window;
    context_ = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(window, nullptr);
  }
  // Started last: Loop reads `window_` and `context_` without a lock, so they must be set before
  // the thread exists.
  thread_ = std::thread([this] { Loop(); });
}

RenderDevice::~RenderDevice() {
  if (!Threaded()) return;
  Finish();
  {
    // Set under the lock, so the change cannot fall between the render thread's check of its
    // condition and its sleep, which would lose the wake-up and hang the join.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RenderDevice::Loop() {
  pthread_setname_np(pthread_self(), "sb-render");
  // A failure here is only reported; the loop still runs, because Submit and WaitIdle would
  // otherwise wait forever for `busy_` to clear.
  if (window_ && SDL_GL_MakeCurrent(window_, context_) != 0) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::string("desktop: the render thread cannot draw: ") + SDL_GetError());
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) break;  // stopping, with nothing left
    // Replayed without the lock, so the game's thread can go on and Run can take the mutex itself
    // to log a failure. Submit leaves `working_` alone while `busy_` is true.
    lock.unlock();
    for (const Cmd& c : working_.cmds) Run(c, &working_);
    // Emptied before `busy_` is cleared, because the next Submit swaps this list back to be
    // recorded into.
    working_.Reset();
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
  lock.unlock();
  SDL_DestroyRenderer(renderer_);
}

void RenderDevice::Submit(List& list) {
  heldBytes_ = 0;
  std::unique_lock lock(mutex_);
  // This wait keeps a single list in flight: a caller that records faster than the thread draws is
  // held here.
  idle_.wait(lock, [this] { return !busy_; });
  std::swap(working_, list);  // `list` gets the emptied one back
  busy_ = true;
  lock.unlock();
  wake_.notify_all();
}

void RenderDevice::WaitIdle() {
  if (!Threaded()) return;
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !busy_; });
}

// Does nothing when no frame is closed, which is always so on an immediate device, so callers need
// not check.
void RenderDevice::HandOver() {
  if (!hasClosed_) return;
  Submit(closed_);
  hasClosed_ = false;
}

void RenderDevice::Finish() {
  if (!Threaded()) return;
  // The closed frame is older than the one being recorded, so it has to go first.
  HandOver();
  if (!recording_.Empty()) Submit(recording_);
  WaitIdle();
}

void RenderDevice::Present() {
  if (!Threaded()) {
    SDL_RenderPresent(renderer_);
    return;
  }
  Record({.op = Op::Present});
  // If frame 1 is still closed when frame 2 is presented, frame 1 is submitted here and its slot
  // gets an emptied list; the swap then closes frame 2 and leaves that empty list for frame 3.
  HandOver();  // no hand-over since the last frame: that one goes now
  std::swap(closed_, recording_);
  hasClosed_ = true;
}

std::vector<std::string> RenderDevice::TakeMessages() {
  std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}

double RenderDevice::RenderThreadCpuSeconds() const {
  if (!Threaded()) return 0;
  clockid_t id;
  timespec t{};
  // The thread's own clock counts the time it runs, not the time it waits; 2 s and 500000000 ns
  // give 2.5.
  if (pthread_getcpuclockid(const_cast<std::thread&>(thread_).native_handle(), &id) != 0 ||
      clock_gettime(id, &t) != 0)
    return 0;
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// With `list`, this is a replay and the data is found by offset; without it, the caller's pointers
// are used directly. It must not be called with `mutex_` held, as a logged failure locks it.
int RenderDevice::Run(const Cmd& c, const List* list, const void* data, const SDL_Vertex* v,
                      const int* idx) {
  // Commands keep offsets rather than pointers because the list's vectors may move their memory as
  // more is recorded.
  if (list && c.op == Op::Update) data = list->bytes.data() + c.off0;
  if (list && c.op == Op::Geometry) {
    v = list->verts.data() + c.off0;
    idx = c.hasB ? list->indices.data() + c.off1 : nullptr;
  }
  SDL_Texture* t = c.tex ? c.tex->sdl : nullptr;
  const SDL_Rect* a = c.hasA ? &c.a : nullptr;
  // A replay logs its own failures; at once, the caller sees them and logs them.
  auto failed = [&](const char* what) {
    if (!list) return;
    std::lock_guard lock(mutex_);
    messages_.push_back(std::string("desktop: ") + what + ": " + SDL_GetError());
  };
  switch (c.op) {
    case Op::Create:
      c.tex->sdl = SDL_CreateTexture(renderer_, c.u0, int(c.u1), c.tex->w, c.tex->h);
      if (!c.tex->sdl) failed("cannot make a texture");
      return c.tex->sdl ? 0 : -1;
    case Op::CreateFromSurface:
      c.tex->sdl = SDL_CreateTextureFromSurface(renderer_, c.surface);
      // Freed whether or not the texture was made, since the surface belongs to the device by now.
      SDL_FreeSurface(c.surface);
      if (!c.tex->sdl) failed("cannot make a picture's texture");
      return c.tex->sdl ? 0 : -1;
    case Op::Update:
      return t ? SDL_UpdateTexture(t, a, data, c.i1) : -1;
    case Op::Destroy:
      if (t) SDL_DestroyTexture(t);
      // The handle is deleted in its turn in the list, so commands recorded before it can still
      // use it; none may name it afterwards.
      delete c.tex;
      return 0;
    case Op::TexBlend:
      return t ? SDL_SetTextureBlendMode(t, SDL_BlendMode(c.u0)) : -1;
    case Op::TexColor:
      return t ? SDL_SetTextureColorMod(t, Uint8(c.u0 >> 24), Uint8(c.u0 >> 16), Uint8(c.u0 >> 8))
               : -1;
    case Op::TexAlpha:
      return t ? SDL_SetTextureAlphaMod(t, Uint8(c.u0)) : -1;
    case Op::TexScale:
      return t ? SDL_SetTextureScaleMode(t, SDL_ScaleMode(c.u0)) : -1;
    case Op::Clip:
      return SDL_RenderSetClipRect(renderer_, a);
    case Op::DrawBlend:
      return SDL_SetRenderDrawBlendMode(renderer_, SDL_BlendMode(c.u0));
    case Op::DrawColor:
      return SDL_SetRenderDrawColor(renderer_, Uint8(c.u0 >> 24), Uint8(c.u0 >> 16),
                                    Uint8(c.u0 >> 8), Uint8(c.u0));
    case Op::Target:
      // A target whose texture could not be made: its drawing is left out, not sent to the
      // window (the replay's draws check for the same texture below).
      if (c.tex && !t) {
        // Stays set until the next Target command, so the clears, fills and copies in between are
        // skipped too.
        lostTarget_ = true;
        return -1;
      }
      lostTarget_ = false;
      return SDL_SetRenderTarget(renderer_, t);
    case Op::Clear:
      return lostTarget_ ? -1 : SDL_RenderClear(renderer_);
    case Op::Fill:
      return lostTarget_ ? -1 : SDL_RenderFillRect(renderer_, a);
    case Op::Copy:
      return t && !lostTarget_ ? SDL_RenderCopy(renderer_, t, c.hasB ? &c.b : nullptr, a) : -1;
    case Op::CopyF:
      return t && !lostTarget_ ? SDL_RenderCopyF(renderer_, t, c.hasB ? &c.b : nullptr, &c.f) : -1;
    case Op::Geometry:
      // Geometry without a texture is valid and drawn plain; geometry whose texture could not be
      // made is skipped.
      return (t || !c.tex) && !lostTarget_ ? SDL_RenderGeometry(renderer_, t, v, c.i0, idx, c.i1)
                                           : -1;
    case Op::Flush:
      return SDL_RenderFlush(renderer_);
    case Op::Read:
      readResult_ = SDL_RenderReadPixels(renderer_, a, c.u0, c.out, c.i1);
      if (readResult_ != 0) failed("cannot read the picture back");
      return readResult_;
    case Op::Present:
      SDL_RenderPresent(renderer_);
      return 0;
  }
  return -1;
}

DeviceTexture* RenderDevice::CreateTexture(Uint32 format, int access, int w, int h) {
  auto* t = new DeviceTexture{nullptr, w, h};
  const Cmd c{.op = Op::Create, .tex = t, .u0 = format, .u1 = Uint32(access)};
  // A threaded caller gets the handle with `sdl` still null, and may record further calls on it
  // straight away, because Create is replayed before them.
  if (Threaded()) {
    Record(c);
    return t;
  }
  if (Run(c, nullptr) != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

DeviceTexture* RenderDevice::CreateTextureFromSurface(SDL_Surface* surface) {
  if (!surface) return nullptr;
  auto* t = new DeviceTexture{nullptr, surface->w, surface->h};
  const Cmd c{.op = Op::CreateFromSurface, .tex = t, .surface = surface};
  if (Threaded()) {
    Record(c);
    // A screen's pictures all load in its first frame: past a megabyte of their pixels,
    // what is recorded so far is drawn now, and waited for, so that their textures are made and
    // their pixels freed before the next pictures are decoded (the decoded pictures of a
    // screen never wait for the frame's end all at once).
    heldBytes_ += size_t(surface->h) * size_t(surface->pitch);
    // A 512 × 512 picture with a pitch of 2048 is 1048576 bytes and reaches the limit alone. The
    // frame may be cut here without a present, as the renderer keeps its state between lists;
    // Submit sets the count back to 0.
    if (heldBytes_ >= kHoldBytes) {
      HandOver();
      Submit(recording_);
      WaitIdle();
    }
    return t;
  }
  if (Run(c, nullptr) != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

void RenderDevice::UpdateTexture(DeviceTexture* t, const SDL_Rect* rect, const void* pixels,
                                 int pitch) {
  if (!t) return;
  Cmd c{.op = Op::Update, .hasA = rect != nullptr, .tex = t, .i1 = pitch};
  if (rect) c.a = *rect;
  if (!Threaded()) {
    Run(c, nullptr, pixels);
    return;
  }
  // Whole rows are copied, so `pixels` must be readable for rows times pitch: a rect 10 high with
  // a pitch of 256 takes 2560 bytes.
  const size_t bytes = size_t(rect ? rect->h : t->h) * size_t(pitch);
  c.off0 = recording_.bytes.size();
  recording_.bytes.resize(c.off0 + bytes);
  std::memcpy(recording_.bytes.data() + c.off0, pixels, bytes);
  Record(c);
}

void RenderDevice::DestroyTexture(DeviceTexture* t) {
  if (!t) return;
  // Keeps RenderTarget from returning a handle that is about to be deleted.
  if (target_ == t) target_ = nullptr;
  const Cmd c{.op = Op::Destroy, .tex = t};
  if (Threaded())
    Record(c);
  else
    Run(c, nullptr);
}

namespace {

// Packs red into the top byte and alpha into the lowest, the order Run unpacks: 255, 128, 0, 255
// becomes 0xFF8000FF.
Uint32 Rgba(Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
  return (Uint32(r) << 24) | (Uint32(g) << 16) | (Uint32(b) << 8) | a;
}

}  // namespace

// The state calls: recorded, or run at once.
#define SB_RUN_OR_RECORD(...) \
  do {                        \
    const Cmd c{__VA_ARGS__}; \
    if (Threaded())           \
      Record(c);              \
    else                      \
      Run(c, nullptr);        \
  } while (false)

void RenderDevice::SetTextureBlendMode(DeviceTexture* t, SDL_BlendMode mode) {
  if (t) SB_RUN_OR_RECORD(.op = Op::TexBlend, .tex = t, .u0 = Uint32(mode));
}

void RenderDevice::SetTextureColorMod(DeviceTexture* t, Uint8 r, Uint8 g, Uint8 b) {
  if (t) SB_RUN_OR_RECORD(.op = Op::TexColor, .tex = t, .u0 = Rgba(r, g, b, 255));
}

void RenderDevice::SetTextureAlphaMod(DeviceTexture* t, Uint8 a) {
  if (t) SB_RUN_OR_RECORD(.op = Op::TexAlpha, .tex = t, .u0 = a);
}

void RenderDevice::SetTextureScaleMode(DeviceTexture* t, SDL_ScaleMode mode) {
  if (t) SB_RUN_OR_RECORD(.op = Op::TexScale, .tex = t, .u0 = Uint32(mode));
}

void RenderDevice::SetClipRect(const SDL_Rect* rect) {
  SB_RUN_OR_RECORD(.op = Op::Clip, .hasA = rect != nullptr,
                   .a = rect ? *rect : SDL_Rect{0, 0, 0, 0});
}

void RenderDevice::SetDrawBlendMode(SDL_BlendMode mode) {
  SB_RUN_OR_RECORD(.op = Op::DrawBlend, .u0 = Uint32(mode));
}

void RenderDevice::SetDrawColor(Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
  SB_RUN_OR_RECORD(.op = Op::DrawColor, .u0 = Rgba(r, g, b, a));
}

bool RenderDevice::SetRenderTarget(DeviceTexture* t) {
  const Cmd c{.op = Op::Target, .tex = t};
  if (Threaded()) {
    Record(c);
  } else if (Run(c, nullptr) != 0) {
    return false;
  }
  // Follows the calls as they are made, so on a threaded device it runs ahead of the target the
  // replay has set.
  target_ = t;
  return true;
}

void RenderDevice::Clear() {
  SB_RUN_OR_RECORD(.op = Op::Clear);
}

void RenderDevice::FillRect(const SDL_Rect& r) {
  SB_RUN_OR_RECORD(.op = Op::Fill, .hasA = true, .a = r);
}

void RenderDevice::Copy(DeviceTexture* t, const SDL_Rect* src, const SDL_Rect* dst) {
  if (t)
    SB_RUN_OR_RECORD(.op = Op::Copy, .hasA = dst != nullptr, .hasB = src != nullptr, .tex = t,
                     .a = dst ? *dst : SDL_Rect{}, .b = src ? *src : SDL_Rect{});
}

void RenderDevice::CopyF(DeviceTexture* t, const SDL_Rect* src, const SDL_FRect* dst) {
  // A destination is required here: the command holds it by value and has no flag for a missing
  // one, unlike Copy, where null means the whole target.
  if (t && dst)
    SB_RUN_OR_RECORD(.op = Op::CopyF, .hasB = src != nullptr, .tex = t,
                     .b = src ? *src : SDL_Rect{}, .f = *dst);
}

void RenderDevice::Flush() {
  SB_RUN_OR_RECORD(.op = Op::Flush);
}

#undef SB_RUN_OR_RECORD

void RenderDevice::Geometry(DeviceTexture* t, const SDL_Vertex* v, int n, const int* indices,
                            int m) {
  Cmd c{.op = Op::Geometry, .hasB = indices != nullptr, .tex = t, .i0 = n, .i1 = m};
  if (!Threaded()) {
    Run(c, nullptr, nullptr, v, indices);
    return;
  }
  // Taken before the insert, so they mark where this call's data starts. With 4 vertices already
  // recorded `off0` is 4, and the indices need no shifting because Run passes the vertices from
  // that offset on.
  c.off0 = recording_.verts.size();
  c.off1 = recording_.indices.size();
  recording_.verts.insert(recording_.verts.end(), v, v + n);
  if (indices) recording_.indices.insert(recording_.indices.end(), indices, indices + m);
  Record(c);
}

bool RenderDevice::ReadPixels(const SDL_Rect& area, Uint32 format, void* pixels, int pitch) {
  const Cmd c{.op = Op::Read, .hasA = true, .a = area, .u0 = format, .i1 = pitch, .out = pixels};
  if (!Threaded()) return Run(c, nullptr) == 0;
  Record(c);
  // Submits the unfinished frame and waits, so `pixels` is filled before the return and may be the
  // caller's local buffer.
  Finish();
  std::lock_guard lock(mutex_);
  return readResult_ == 0;
}

}  // namespace desk
#endif
