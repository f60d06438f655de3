// The heaviest frame the window draws: a full field whose every block label changes each
// frame. Drawn offscreen (SDL's software renderer), so it needs no display.
//   BM_HeavyFrame_TextCache  the text work of such a frame: render every changed label
//   BM_HeavyFrame_Draw       the whole frame: step, then draw the tree into pixels
//   BM_HeavyFrame_Window     the whole frame drawn into a window and shown, with the renderer SDL
//                            picks (SDL_RENDER_DRIVER=opengl: OpenGL); needs a display, which
//                            bench/render-window.sh starts (Xvfb)
#include <benchmark/benchmark.h>

#ifdef SB_HAVE_SDL
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/DemoScene.h"
#include "desktop/DesktopWindow.h"
#include "desktop/OffscreenView.h"
#include "desktop/TextCache.h"
#include "platform/ui.h"

namespace {

constexpr int kRows = 10, kColumns = 6;  // more blocks than a field ever holds at once

// A text cache on a small software renderer, with its own quiet log, for the text cases.
struct QuietLog : eng::Log {
  QuietLog() { SetEcho(false); }
};
struct SoftwareTarget {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SoftwareTarget() = default;
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;
  ~SoftwareTarget() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
};
struct TextBench {
  QuietLog log;
  SoftwareTarget target;  // outlives the cache and the faces below
  desk::RenderDevice device{target.renderer};
  desk::FontLibrary fonts{log};
  desk::TextCache cache{device, fonts};
};

// One frame of the score and souls labels `step` frames after kill number `kill` (bold and
// outlined, as in the run, at 608 x 1080 window sizes).
void ScoreAndSoulsFrame(desk::TextCache& cache, uint64_t kill, int step) {
  desk::TextKey score;
  score.text = std::to_string(123456 + kill);
  score.pixelSize = 62 - step;
  score.outlinePx = score.pixelSize / 14;
  score.bold = true;
  desk::TextKey souls;
  souls.text = std::to_string(9870 + kill);
  souls.pixelSize = 36 - step / 2;
  souls.outlinePx = souls.pixelSize / 14;
  benchmark::DoNotOptimize(cache.Get(score));
  benchmark::DoNotOptimize(cache.Get(souls));
  cache.EndFrame();
}

struct Field {
  eng::Runtime rt;
  Field() {
    rt.Logger().SetEcho(false);
    rt.RegisterScene("Bench", [](eng::Runtime& r) {
      eng::GameObject& canvas = r.CreateRoot("Canvas");
      canvas.SetAnchoredPosition({540, 960});
      canvas.SetSize({1080, 1920});
      canvas.Add<eng::Image>().color = {0.55f, 0.8f, 1, 1};
      eng::GameObject& field = canvas.AddChild("Field");
      field.SetSize({1040, 1600});
      desk::BuildDemoField(field, kRows, kColumns);
    });
    rt.LoadSceneNow("Bench");
  }
};

void BM_HeavyFrame_TextCache(benchmark::State& state) {
  TextBench bench;
  desk::TextCache& cache = bench.cache;
  {
    desk::TextKey key;
    key.pixelSize = int(state.range(0));
    key.outlinePx = std::max(1, key.pixelSize / 14);
    key.bold = true;
    uint64_t n = 0;
    for (auto _ : state) {
      for (int i = 0; i < kRows * kColumns; ++i) {
        key.text =
            std::to_string(1 + (n++ % 997) / 100.0).substr(0, 4) + "^E" + std::to_string(10 + i);
        benchmark::DoNotOptimize(cache.Get(key));
      }
      cache.EndFrame();
    }
    state.counters["labels/frame"] = kRows * kColumns;
    state.counters["cached"] = double(cache.GetStats().entries);
  }
}
// Label pixel sizes: a block label in a 608 × 1080 window, and at the full logical size.
BENCHMARK(BM_HeavyFrame_TextCache)->Arg(19)->Arg(33)->Unit(benchmark::kMicrosecond);

// The score and souls labels shrinking back after a kill: both change size every frame, so each
// frame renders both at a new size (bold and outlined, as in the run, 608 x 1080 window sizes).
void BM_LabelsShrinkingBack(benchmark::State& state) {
  TextBench bench;
  desk::TextCache& cache = bench.cache;
  {
    uint64_t n = 0;
    for (auto _ : state) {
      const int step = int(n++ % 9);
      ScoreAndSoulsFrame(cache, n / 9, step);
    }
  }
}
BENCHMARK(BM_LabelsShrinkingBack)->Unit(benchmark::kMicrosecond);

// The same labels with kills further apart: 9 frames shrinking, then `range(0)` frames at rest
// (the texts unchanged, drawn from the cache), per frame. Faces stay open within a scene, so a
// pause must cost no more than the shrinking itself.
void BM_LabelsShrinkingBackAfterAPause(benchmark::State& state) {
  TextBench bench;
  desk::TextCache& cache = bench.cache;
  {
    const uint64_t cycle = 9 + uint64_t(state.range(0));
    uint64_t n = 0;
    for (auto _ : state) {
      const uint64_t kill = n / cycle;
      const int step = int(std::min<uint64_t>(n++ % cycle, 8));
      ScoreAndSoulsFrame(cache, kill, step);
    }
    state.counters["sizes"] = double(cache.OpenFaces());
  }
}
BENCHMARK(BM_LabelsShrinkingBackAfterAPause)->Arg(30)->Arg(90)->Unit(benchmark::kMicrosecond);

void BM_HeavyFrame_Draw(benchmark::State& state) {
  Field f;
  desk::OffscreenView view(f.rt.Logger(), int(state.range(0)), int(state.range(1)));
  std::vector<eng::Text*> labels = f.rt.Find("Field")->GetAllInChildren<eng::Text>();
  uint64_t n = 0;
  for (auto _ : state) {
    f.rt.Step(1 / 60.0f);
    for (eng::Text* t : labels) {  // every label changes every frame
      ++n;
      t->text = std::to_string(1 + (n % 997) / 100.0).substr(0, 4) + "^E" + std::to_string(n % 90);
    }
    view.Draw(f.rt);
  }
  state.counters["renders/frame"] =
      double(view.Drawer().Texts().GetStats().renders) / double(state.iterations());
}
BENCHMARK(BM_HeavyFrame_Draw)->Args({608, 1080})->Args({1080, 1920})->Unit(benchmark::kMicrosecond);

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time is this thread's: the game's own frame work (step, draw, and on OpenGL recording the
// frame for the render thread). The render thread (replay, the driver's flush, present) is
// render/frame, and every thread of the process (the GL driver's own, llvmpipe under Xvfb,
// too) process/frame.
void BM_HeavyFrame_Window(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (bench/render-window.sh starts one)");
    return;
  }
  Field f;
  desk::DesktopWindow window(f.rt.Logger(), 1080, 1920, "bench_render", "");
  if (!window.Ok()) {
    state.SkipWithError("no window");
    return;
  }
  SDL_SetWindowSize(window.Window(), int(state.range(0)), int(state.range(1)));
  desk::WindowPointer pointer;
  window.Poll(pointer);
  desk::FontLibrary fonts(f.rt.Logger());
  desk::Renderer renderer(window.Device(), f.rt.Logger(), fonts);
  std::vector<eng::Text*> labels = f.rt.Find("Field")->GetAllInChildren<eng::Text>();
  uint64_t n = 0;
  auto frame = [&] {
    window.Poll(pointer);
    f.rt.Step(1 / 60.0f);
    for (eng::Text* t : labels) {
      ++n;
      t->text = std::to_string(1 + (n % 997) / 100.0).substr(0, 4) + "^E" + std::to_string(n % 90);
    }
    renderer.Draw(f.rt, window.Mapping());
    window.Present();
  };
  for (int i = 0; i < 30; ++i) frame();  // fonts opened, textures made, the driver warmed up
  window.Device().WaitIdle();
  const double cpu0 = ProcessCpuSeconds(), render0 = window.Device().RenderThreadCpuSeconds();
  for (auto _ : state) frame();
  window.Device().WaitIdle();
  const double cpu1 = ProcessCpuSeconds(), render1 = window.Device().RenderThreadCpuSeconds();
  const desk::ViewMapping view = window.Mapping();
  state.SetLabel(window.Device().Name() + (window.Device().Threaded() ? " threaded " : " ") +
                 std::to_string(view.WindowWidth()) + "x" + std::to_string(view.WindowHeight()));
  const double frames = double(state.iterations());
  state.counters["process/frame_ms"] = (cpu1 - cpu0) * 1e3 / frames;
  state.counters["render/frame_ms"] = (render1 - render0) * 1e3 / frames;
}
BENCHMARK(BM_HeavyFrame_Window)
    ->Args({608, 1080})
    ->Args({1080, 1920})
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
#endif

BENCHMARK_MAIN();
