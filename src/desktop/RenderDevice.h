#pragma once
// Every call the drawing makes on an SDL renderer goes through here, in one of two ways:
//  - at once, on the caller's thread (a software renderer, whose pixels the drawing also writes
//    straight into, or a renderer the caller keeps);
//  - recorded into the frame's list of commands and replayed by a render thread of the
//    device's own, which owns the renderer from then on (a GPU renderer). The game's thread
//    steps and records the next frame while that thread hands the last one to the driver and
//    presents it; at most one frame is in flight.
// Textures are handles of the device's own: the SDL texture behind one is made, filled and
// destroyed on the thread that draws. Pixels given to a texture are copied into the list, and a
// surface given for a texture is the device's from then on, so the game's thread never shares
// memory with the render thread except through a hand-over.
#ifdef SB_HAVE_SDL

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace desk {

// A texture of the device's. `w`, `h` are fixed when it is made; `sdl` belongs to the thread
// that draws (nullptr until the replay makes it, or if SDL could not).
struct DeviceTexture {
  SDL_Texture* sdl = nullptr;
  int w = 0, h = 0;
};

class RenderDevice {
 public:
  // Calls `renderer` at once, on the caller's thread; the caller keeps the renderer.
  explicit RenderDevice(SDL_Renderer* renderer);
  // Takes `renderer` over and replays every frame on a render thread. With `window`, the
  // renderer's OpenGL context, current on the caller's thread now, is let go here and made
  // current on the render thread. The renderer is destroyed on that thread at the end.
  RenderDevice(SDL_Renderer* renderer, SDL_Window* window);
  // Threaded: draws what is still recorded, destroys the renderer on its thread and joins it.
  ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  bool Threaded() const { return thread_.joinable(); }
  bool Software() const { return software_; }
  const std::string& Name() const { return name_; }
  // The renderer when calls go straight to it, else nullptr.
  SDL_Renderer* Immediate() const { return Threaded() ? nullptr : renderer_; }

  // Textures. nullptr when SDL fails at once (immediate); a threaded device learns of a failure
  // only in the replay, which logs it (see TakeMessages) and then leaves that texture out.
  DeviceTexture* CreateTexture(Uint32 format, int access, int w, int h);
  // Takes `surface` (freed here or on the render thread).
  DeviceTexture* CreateTextureFromSurface(SDL_Surface* surface);
  // `pixels` are copied before this returns.
  void UpdateTexture(DeviceTexture* t, const SDL_Rect* rect, const void* pixels, int pitch);
  void DestroyTexture(DeviceTexture* t);
  void SetTextureBlendMode(DeviceTexture* t, SDL_BlendMode mode);
  void SetTextureColorMod(DeviceTexture* t, Uint8 r, Uint8 g, Uint8 b);
  void SetTextureAlphaMod(DeviceTexture* t, Uint8 a);
  void SetTextureScaleMode(DeviceTexture* t, SDL_ScaleMode mode);

  // The renderer's state.
  void SetClipRect(const SDL_Rect* rect);  // nullptr: no clip
  void SetDrawBlendMode(SDL_BlendMode mode);
  void SetDrawColor(Uint8 r, Uint8 g, Uint8 b, Uint8 a);
  // nullptr: the window. False only when SDL refuses at once (immediate).
  bool SetRenderTarget(DeviceTexture* t);
  DeviceTexture* RenderTarget() const { return target_; }

  // Drawing.
  void Clear();
  void FillRect(const SDL_Rect& r);
  void Copy(DeviceTexture* t, const SDL_Rect* src, const SDL_Rect* dst);
  void CopyF(DeviceTexture* t, const SDL_Rect* src, const SDL_FRect* dst);
  void Geometry(DeviceTexture* t, const SDL_Vertex* v, int n, const int* indices, int m);
  void Flush();

  // Frames (the window's; an offscreen picture is read back instead). Present closes the frame:
  // a threaded device holds it until HandOver, or until the next frame closes.
  void Present();
  // Gives the closed frame to the render thread, after the frame before it is done.
  void HandOver();
  // Waits until the render thread has drawn everything handed over (at once: no-op).
  void WaitIdle();
  // Everything recorded so far drawn, the frame being recorded included (no present added).
  void Finish();
  // Reads the pixels drawn so far (after the draws recorded before it); waits for them.
  bool ReadPixels(const SDL_Rect& area, Uint32 format, void* pixels, int pitch);
  // What the render thread's replay logged (failures) since the last call.
  std::vector<std::string> TakeMessages();
  // CPU seconds the render thread has spent so far (0 without one).
  double RenderThreadCpuSeconds() const;

 private:
  enum class Op : uint8_t {
    Create,
    CreateFromSurface,
    Update,
    Destroy,
    TexBlend,
    TexColor,
    TexAlpha,
    TexScale,
    Clip,
    DrawBlend,
    DrawColor,
    Target,
    Clear,
    Fill,
    Copy,
    CopyF,
    Geometry,
    Flush,
    Read,
    Present,
  };
  struct Cmd {
    Op op;
    bool hasA = false, hasB = false;  // rect a given; src rect (or indices) given
    DeviceTexture* tex = nullptr;
    SDL_Rect a{}, b{};
    SDL_FRect f{};
    Uint32 u0 = 0, u1 = 0;      // format and access, a mode, a colour (RGBA bytes)
    int i0 = 0, i1 = 0;         // size, pitch, counts
    size_t off0 = 0, off1 = 0;  // offsets into the list's bytes / vertices / indices
    SDL_Surface* surface = nullptr;
    void* out = nullptr;  // where a read goes
  };
  static constexpr size_t kKeepBytes = size_t(256) << 10;
  static constexpr size_t kHoldBytes = size_t(1) << 20;  // pictures' pixels held in a list
  struct List {
    std::vector<Cmd> cmds;
    std::vector<uint8_t> bytes;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    bool Empty() const { return cmds.empty(); }
    void Reset() {
      cmds.clear();
      bytes.clear();
      // A frame that uploaded a page band holds megabytes: not kept for every frame after.
      if (bytes.capacity() > kKeepBytes) std::vector<uint8_t>().swap(bytes);
      verts.clear();
      indices.clear();
    }
  };

  // Runs one command on the drawing thread; `list` holds its data (nullptr: pointers given).
  int Run(const Cmd& c, const List* list, const void* data = nullptr, const SDL_Vertex* v = nullptr,
          const int* idx = nullptr);
  void Record(Cmd c) { recording_.cmds.push_back(c); }
  void Loop();
  void Submit(List& list);  // waits idle, then gives `list` to the thread

  SDL_Renderer* renderer_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool software_ = false;
  std::string name_;
  DeviceTexture* target_ = nullptr;

  List recording_;  // the game's thread's
  List closed_;     // a presented frame not yet handed over
  bool hasClosed_ = false;
  size_t heldBytes_ = 0;     // pictures' pixels recorded since the last hand-over
  List working_;             // the render thread's, while busy
  int readResult_ = 0;       // the last read's, written by the render thread
  bool lostTarget_ = false;  // the drawing thread's: the target's texture could not be made

  std::mutex mutex_;
  std::condition_variable wake_;  // to the render thread: work or stop
  std::condition_variable idle_;  // to the game's thread: the list is done
  bool busy_ = false;
  bool stop_ = false;
  std::vector<std::string> messages_;
  std::thread thread_;
};

}  // namespace desk

#endif
