#include "renderer/random.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::uint32_t randomState = 1;

std::uint32_t MixedSeed(std::uint32_t milliseconds, std::uint32_t process, std::uint64_t window) {
  // The finaliser of splitmix64 over the three, one after another.
  std::uint64_t h = 0;
  for (std::uint64_t part : {static_cast<std::uint64_t>(milliseconds), static_cast<std::uint64_t>(process), window}) {
    h += part + 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

double RandomFraction() {
  int r = RandomNext();
  if (r == 32767) r = 0;
  return r / 32767.0;
}

namespace {

constexpr std::uint32_t kMultiplier = 214013u, kIncrement = 2531011u;

// The generator's step taken `steps` times: x -> multiplier x + increment.
struct SJump {
  std::uint32_t multiplier = 1, increment = 0;
  explicit constexpr SJump(int steps) {
    for (int i = 0; i < steps; ++i) {
      multiplier *= kMultiplier;
      increment = increment * kMultiplier + kIncrement;
    }
  }
};

// The jumps of 1 to 16 steps.
struct SAhead {
  std::uint32_t multiplier[16] = {}, increment[16] = {};
  constexpr SAhead() {
    for (int k = 0; k < 16; ++k) {
      const SJump jump(k + 1);
      multiplier[k] = jump.multiplier;
      increment[k] = jump.increment;
    }
  }
};
constexpr SAhead kAhead;

#if defined(__SSE2__)
// Eight states of the generator, as 16-bit halves: each 32-bit product is
// put together from 16 x 16-bit ones, which every x86-64 processor
// multiplies eight at a time.
struct SStates {
  __m128i low, high;
};

SStates Load(const std::uint32_t* states) {
  alignas(16) std::uint16_t low[8], high[8];
  for (int i = 0; i < 8; ++i) {
    low[i] = static_cast<std::uint16_t>(states[i]);
    high[i] = static_cast<std::uint16_t>(states[i] >> 16);
  }
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(low)),
          _mm_load_si128(reinterpret_cast<const __m128i*>(high))};
}

// s -> multiplier s + increment, modulo 2^32, in every lane.
inline SStates Step(SStates s, SJump jump) {
  const __m128i ml = _mm_set1_epi16(static_cast<short>(jump.multiplier));
  const __m128i mh = _mm_set1_epi16(static_cast<short>(jump.multiplier >> 16));
  const __m128i il = _mm_set1_epi16(static_cast<short>(jump.increment));
  const __m128i ih = _mm_set1_epi16(static_cast<short>(jump.increment >> 16));
  const __m128i productLow = _mm_mullo_epi16(s.low, ml);
  const __m128i productHigh =
      _mm_add_epi16(_mm_mulhi_epu16(s.low, ml), _mm_add_epi16(_mm_mullo_epi16(s.low, mh), _mm_mullo_epi16(s.high, ml)));
  const __m128i low = _mm_add_epi16(productLow, il);
  // The carry out of the low half: the sum wrapped below what was added to.
  const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(productLow, bias), _mm_xor_si128(low, bias));
  return {low, _mm_sub_epi16(_mm_add_epi16(productHigh, ih), carry)};
}

// The values of the states: bits 16..30.
inline void Store(std::uint16_t* out, SStates s) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(s.high, _mm_set1_epi16(0x7FFF)));
}
#endif

}  // namespace

void RandomNextMany(std::uint16_t* out, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen streams, each sixteen steps ahead of itself at the next round:
  // lane k of round r holds value 16 r + k. The streams start from the state
  // by jumps of 1 to 16 steps, all at once.
  if (count >= 16) {
    alignas(16) std::uint32_t states[16];
    for (int k = 0; k < 16; ++k) states[k] = kAhead.multiplier[k] * randomState + kAhead.increment[k];
    SStates first = Load(states), second = Load(states + 8), last = second;
    constexpr SJump kSixteen(16);
    for (; i + 16 <= count; i += 16) {
      Store(out + i, first);
      Store(out + i + 8, second);
      last = second;
      first = Step(first, kSixteen);
      second = Step(second, kSixteen);
    }
    const std::size_t left = count - i;
    if (left == 0) {
      // The state of the last value handed out: the last lane.
      randomState = static_cast<std::uint32_t>(_mm_extract_epi16(last.high, 7)) << 16 |
                    static_cast<std::uint32_t>(_mm_extract_epi16(last.low, 7));
      return;
    }
    // The rest from the first lanes of one more round.
    alignas(16) std::uint16_t values[16], low[16], high[16];
    Store(values, first);
    Store(values + 8, second);
    std::copy_n(values, left, out + i);
    _mm_store_si128(reinterpret_cast<__m128i*>(low), first.low);
    _mm_store_si128(reinterpret_cast<__m128i*>(low + 8), second.low);
    _mm_store_si128(reinterpret_cast<__m128i*>(high), first.high);
    _mm_store_si128(reinterpret_cast<__m128i*>(high + 8), second.high);
    randomState = static_cast<std::uint32_t>(high[left - 1]) << 16 | low[left - 1];
    return;
  }
#endif
  for (; i < count; ++i) out[i] = static_cast<std::uint16_t>(RandomNext());
}
