#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/cold_caches.h"
#include "framework/bitmap.h"
#include "framework/bitmap_scale.h"
#include "platform/present_rows.h"
#include "renderer/eraser.h"
#include "renderer/pencil_colors.h"
#include "renderer/random.h"
#include "renderer/sketch.h"
#include "renderer/sketch_levels.h"

namespace {

// The 640 x 427 rocket photo, padded to 640 x 480 with its own bottom rows.
const OBitmap& Photo640x480() {
  static OBitmap photo = [] {
    OBitmap loaded;
    loaded.LoadJpeg((std::string(VELLORIA_SOURCE_DIR) + "/assets/photos/rocket_640x427.jpg").c_str());
    OBitmap out;
    out.Create(640, 480, -1);
    for (int y = 0; y < 480; ++y) std::memcpy(out.Row(y), loaded.Row(std::min(y, loaded.Height() - 1)), 640 * 3);
    return out;
  }();
  return photo;
}

void BM_Prepare640x480(benchmark::State& state) {
  const int contrast = static_cast<int>(state.range(0));
  OSketch sketch;
  for (auto _ : state) {
    RandomSeed(7);
    PrepareSketch(sketch, &Photo640x480(), contrast, nullptr);
  }
  state.counters["lines"] = sketch.lineCount;
}
BENCHMARK(BM_Prepare640x480)->Arg(24)->Arg(28)->Arg(32)->Unit(benchmark::kMillisecond);

// The slowest single level of a contrast-32 preparation.
void BM_PrepareWorstLevel640x480(benchmark::State& state) {
  OSketch sketch;
  double worst = 0;
  for (auto _ : state) {
    RandomSeed(7);
    worst = 0;
    auto last = std::chrono::steady_clock::now();
    PrepareSketch(sketch, &Photo640x480(), 32, [&] {
      auto now = std::chrono::steady_clock::now();
      worst = std::max(worst, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
      return true;
    });
  }
  state.counters["worst_level_ms"] = worst;
}
BENCHMARK(BM_PrepareWorstLevel640x480)->Unit(benchmark::kMillisecond)->Iterations(3);

// One tick in the middle of a drawing: the next batch of lines, the colour
// render and the canvas copy.
void AnimationTick(benchmark::State& state, int screenWidth, int screenHeight) {
  OSketch sketch;
  RandomSeed(7);
  PrepareSketch(sketch, &Photo640x480(), 28, nullptr);
  sketch.StartAnimation(70, screenWidth, screenHeight);
  OBitmap canvas;
  canvas.fillColor = kPaperColor;
  canvas.Create(screenWidth, screenHeight, kPaperColor);
  while (sketch.nextLine < sketch.lineCount / 2) sketch.StepAnimation();
  const int middle = sketch.nextLine, perTick = sketch.linesPerTick;
  for (auto _ : state) {
    if (!sketch.StepAnimation()) {
      state.PauseTiming();
      sketch.nextLine = middle;
      sketch.linesPerTick = perTick;
      state.ResumeTiming();
    }
    OSketch::RenderColored(&sketch, &canvas, 0x610F00, kPaperColor);
    benchmark::ClobberMemory();
  }
}

// The strokes of one tick, with cold caches, as the renderer meets them
// every 100 ms: alone (0), and then converting the changed rectangles from
// the drawing into a window-sized image through a palette, as a present does
// (1). (Writing each darkened pixel's colour into that image as it is stamped
// instead was tried: it costs the same, waiting for the same image lines.)
void BM_StrokesTickCold1080p(benchmark::State& state) {
  const int how = static_cast<int>(state.range(0));
  OSketch sketch;
  RandomSeed(7);
  PrepareSketch(sketch, &Photo640x480(), 28, nullptr);
  sketch.StartAnimation(100, 1920, 1080);
  std::vector<ORect> changed;
  sketch.changed.Take(&changed);
  std::vector<std::uint32_t> image(1920 * 1080), palette(256);
  for (int d = 0; d < 256; ++d) palette[d] = 0x010101u * static_cast<std::uint32_t>(d);
  const int left = (1920 - sketch.width) / 2, top = (1080 - sketch.height) / 2;
  std::uint32_t* corner = image.data() + top * 1920 + left;
  platform::PixelView view;
  view.row0 = sketch.drawing.data();
  view.stride = view.width = sketch.width;
  view.height = sketch.height;
  view.palette = palette.data();
  while (sketch.nextLine < sketch.lineCount / 4) sketch.StepAnimation();
  const int first = sketch.nextLine, perTick = sketch.linesPerTick;
  OColdCaches caches;
  for (auto _ : state) {
    state.PauseTiming();
    if (sketch.nextLine >= sketch.lineCount * 3 / 4) {
      sketch.nextLine = first;
      sketch.linesPerTick = perTick;
    }
    changed.clear();
    sketch.changed.Take(&changed);
    caches.Flush();
    state.ResumeTiming();
    sketch.StepAnimation();
    if (how == 1) {
      changed.clear();
      sketch.changed.Take(&changed);
      for (const ORect& r : changed)
        platform::ConvertRows(view, r.left, r.top, r.right - r.left, r.bottom - r.top, corner + r.top * 1920 + r.left,
                              1920 * 4);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StrokesTickCold1080p)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AnimationTick1080p(benchmark::State& state) { AnimationTick(state, 1920, 1080); }
BENCHMARK(BM_AnimationTick1080p)->Unit(benchmark::kMillisecond);
void BM_AnimationTick2160p(benchmark::State& state) { AnimationTick(state, 3840, 2160); }
BENCHMARK(BM_AnimationTick2160p)->Unit(benchmark::kMillisecond);

// A 1920 x 1080 canvas with a sketch of 1620 x 1080 in its middle.
struct EraserScene {
  EraserScene() {
    canvas.Create(1920, 1080, 0x404040);
    BuildEraser(brush, 35);
  }
  OBitmap canvas;
  std::uint8_t brush[kBrushSize * kBrushSize];
  OSketchPlacement at{1620, 1080, 150, 0};
  OEraser eraser;
};

void BM_EraserTick1080p(benchmark::State& state) {
  EraserScene scene;
  RandomSeed(7);
  for (auto _ : state) {
    // A rubbing tick some way into the sweep (about 100 steps a tick).
    scene.eraser.eraserSpeed = 2.5;
    if (scene.eraser.eraserPhase != 0) scene.eraser = OEraser{};
    Transition(scene.eraser, &scene.canvas, scene.at, scene.brush, OPaper{});
  }
}
BENCHMARK(BM_EraserTick1080p)->Unit(benchmark::kMicrosecond);

void BM_EraserFadeTick1080p(benchmark::State& state) {
  EraserScene scene;
  for (auto _ : state) {
    scene.eraser.eraserPhase = 2;
    scene.eraser.fadeLevel = 0;
    Transition(scene.eraser, &scene.canvas, scene.at, scene.brush, OPaper{});
  }
}
BENCHMARK(BM_EraserFadeTick1080p)->Unit(benchmark::kMillisecond);

}  // namespace
