/*
 * Times OBitmap::Draw over a full 1920 x 1080 frame, once through its colour-key path and once
 * through its mask path.
 */
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/bitmap.h"

namespace {

void Striped(OBitmap& b) {
  for (int y = 0; y < b.Height(); ++y) {
    std::uint8_t* row = b.Row(y);
    for (int x = 0; x < b.Width() * 3; ++x) row[x] = static_cast<std::uint8_t>(x * 7 + y);
  }
}

void BM_DrawKeyed1080p(benchmark::State& state) {
  OBitmap target(1920, 1080), source(1920, 1080);
  Striped(source);
  // A key within 0 to 0xFFFFFF makes Draw compare every pixel; outside that range it would copy
  // whole rows.
  source.colorKey = 0x070E15;
  for (auto _ : state) {
    target.Draw(&source, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_DrawKeyed1080p)->Unit(benchmark::kMillisecond);

void BM_DrawMasked1080p(benchmark::State& state) {
  OBitmap target(1920, 1080), source(1920, 1080);
  Striped(source);
  std::uint8_t* mask = source.EnsureMask();
  // 13 is odd, so each run of 256 pixels holds every mask value once, and 254 of them need the
  // blend arithmetic.
  for (int i = 0; i < 1920 * 1080; ++i) mask[i] = static_cast<std::uint8_t>(i * 13);
  for (auto _ : state) {
    target.Draw(&source, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_DrawMasked1080p)->Unit(benchmark::kMillisecond);

}  // namespace
