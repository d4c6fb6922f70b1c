/*
 * Measures deciphering alone: a patterned 100 KB buffer is enciphered once before timing starts,
 * and each iteration deciphers that same result into a third buffer, so the passes do equal work.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/cipher.h"

namespace {

// Deciphering a picture's payload, about the size of a sample clip's JPEG.
void BM_DecryptPayload100k(benchmark::State& state) {
  std::vector<std::uint8_t> plain(100 * 1024), cipher(plain.size() + 8), out(cipher.size());
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31 + 7);
  const int length =
      EncryptPayload(plain.data(), static_cast<int>(plain.size()), cipher.data(), static_cast<int>(cipher.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecryptPayload(cipher.data(), length, out.data(), static_cast<int>(out.size())));
    benchmark::ClobberMemory();
  }
  // The rate counts enciphered bytes, the input of DecryptPayload.
  state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_DecryptPayload100k)->Unit(benchmark::kMillisecond);

}  // namespace
