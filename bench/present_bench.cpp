// Presenting a full-HD frame to a real X server (skipped without DISPLAY),
// and the conversion into the server's 32-bit pixels that every present does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/bitmap.h"
#include "platform/platform.h"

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

}  // namespace
