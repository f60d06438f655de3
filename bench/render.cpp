// The heaviest frame the window draws: a full field whose every block label changes each
// frame. Drawn offscreen (SDL's software renderer), so it needs no display.
//   BM_HeavyFrame_TextCache  the text work of such a frame: render every changed label
//   BM_HeavyFrame_Draw       the whole frame: step, then draw the tree into pixels
#include <benchmark/benchmark.h>

#ifdef SB_HAVE_SDL
#include <string>
#include <vector>

#include "desktop/DemoScene.h"
#include "desktop/OffscreenView.h"
#include "desktop/TextCache.h"
#include "platform/ui.h"

namespace {

constexpr int kRows = 10, kColumns = 6;  // more blocks than a field ever holds at once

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
  eng::Log log;
  log.SetEcho(false);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    desk::FontLibrary fonts(log);
    desk::TextCache cache(renderer, fonts);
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
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
// Label pixel sizes: a block label in a 608 × 1080 window, and at the full logical size.
BENCHMARK(BM_HeavyFrame_TextCache)->Arg(19)->Arg(33)->Unit(benchmark::kMicrosecond);

// The score and souls labels shrinking back after a kill: both change size every frame, so each
// frame renders both at a new size (bold and outlined, as in the run, 608 x 1080 window sizes).
void BM_LabelsShrinkingBack(benchmark::State& state) {
  eng::Log log;
  log.SetEcho(false);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    desk::FontLibrary fonts(log);
    desk::TextCache cache(renderer, fonts);
    uint64_t n = 0;
    for (auto _ : state) {
      const int step = int(n++ % 9);
      desk::TextKey score;
      score.text = std::to_string(123456 + n / 9);
      score.pixelSize = 62 - step;
      score.outlinePx = score.pixelSize / 14;
      score.bold = true;
      desk::TextKey souls;
      souls.text = std::to_string(9870 + n / 9);
      souls.pixelSize = 36 - step / 2;
      souls.outlinePx = souls.pixelSize / 14;
      benchmark::DoNotOptimize(cache.Get(score));
      benchmark::DoNotOptimize(cache.Get(souls));
      cache.EndFrame();
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_LabelsShrinkingBack)->Unit(benchmark::kMicrosecond);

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

}  // namespace
#endif

BENCHMARK_MAIN();
