// Presenting a full-HD frame to a real X server (skipped without DISPLAY),
// and the conversion into the server's 32-bit pixels that every present does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/cold_caches.h"
#include "framework/bitmap.h"
#include "platform/backends.h"
#include "platform/present_rows.h"

namespace {

void BM_PresentX11_1080p(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY");
    return;
  }
  auto display = platform::CreateX11Display();
  if (!display) {
    state.SkipWithError("cannot open the X display");
    return;
  }
  platform::WindowDesc desc;
  desc.title = "present benchmark";
  desc.width = 1920;
  desc.height = 1080;
  platform::WindowId w = display->CreateWindow(desc);
  display->ShowWindow(w);
  OBitmap frame(1920, 1080);
  for (auto _ : state) display->Present(w, frame.DeviceView(), 0, 1, 1920, 1080, 0, 0);
  display->DestroyWindow(w);
}
BENCHMARK(BM_PresentX11_1080p)->Unit(benchmark::kMillisecond);

void BM_ConvertRows1080p(benchmark::State& state) {
  OBitmap frame(1920, 1080);
  std::vector<std::uint32_t> target(1920 * 1080);
  for (auto _ : state) {
    platform::ConvertRows(frame.PictureView(), 0, 0, 1920, 1080, target.data(), 1920 * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertRows1080p)->Unit(benchmark::kMillisecond);

// What a drawing tick converts: some 48 000 pixels in small rectangles strewn
// over a 1080p window, from a one-byte drawing through a palette, with cold
// caches (the renderer wakes every 100 ms to caches that other work filled).
void BM_ConvertScatteredRectsCold(benchmark::State& state) {
  constexpr int kWidth = 1920, kHeight = 1080;
  std::vector<std::uint8_t> drawing(static_cast<std::size_t>(kWidth) * kHeight, 200);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint32_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = 0x010101u * static_cast<std::uint32_t>(i);
  platform::PixelView view;
  view.row0 = drawing.data();
  view.stride = kWidth;
  view.width = kWidth;
  view.height = kHeight;
  view.palette = palette;
  OColdCaches caches;
  std::mt19937 random(1);
  std::vector<platform::Rect> rects;
  for (auto _ : state) {
    state.PauseTiming();
    rects.clear();
    for (int pixels = 0; pixels < 48000;) {
      const int w = 8 * (1 + static_cast<int>(random() % 4)), h = 8 * (1 + static_cast<int>(random() % 3));
      const int x = 8 * static_cast<int>(random() % (kWidth / 8 - 4)),
                y = 8 * static_cast<int>(random() % (kHeight / 8 - 3));
      rects.push_back(platform::Rect{x, y, x + w, y + h});
      pixels += w * h;
    }
    caches.Flush();
    state.ResumeTiming();
    for (const platform::Rect& r : rects)
      platform::ConvertRows(view, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            target.data() + static_cast<std::size_t>(r.top) * kWidth + r.left, kWidth * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertScatteredRectsCold)->Unit(benchmark::kMicrosecond);

}  // namespace
