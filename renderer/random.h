// The renderer's one random generator: integers 0..32767 from a seedable
// linear congruential generator (the C library's rand() of some systems
// yields far larger values and is not used).
#pragma once

#include <cstddef>
#include <cstdint>

// The generator's state, program-wide like the C library's.
extern std::uint32_t randomState;

inline void RandomSeed(std::uint32_t seed) { randomState = seed; }
// A seed from the clock, a process id and a window id, each bit of each
// reaching the whole seed: processes started in the same millisecond, and
// windows of one process, get different sequences.
std::uint32_t MixedSeed(std::uint32_t milliseconds, std::uint32_t process, std::uint64_t window);
// 0..32767.
inline int RandomNext() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}
// The next `count` values, the same as `count` calls of RandomNext, drawn
// four streams at a time so that the multiplications overlap.
void RandomNextMany(std::uint16_t* out, std::size_t count);
// The next value r, 32767 taken as 0, divided by 32767: in [0, 1).
double RandomFraction();
// RandomBelow(n) for the drawn value r.
inline int BelowFromDraw(int r, int n) {
  if (r == 32767) r = 0;
  // r * n / 32767 in integers is the same number whenever it is not a whole
  // one (then the real product is at least 1/32767 from any whole number);
  // the exact multiples go the floating-point way.
  // When n shares no factor with 32767 = 7 x 31 x 151, no product but 0 is
  // a whole multiple (a test a constant n settles when compiling).
  const long long product = static_cast<long long>(r) * n;
  const bool coprime = n % 7 != 0 && n % 31 != 0 && n % 151 != 0;
  if (coprime || product % 32767 != 0) return static_cast<int>(product / 32767);
  return static_cast<int>(r / 32767.0 * n);
}
// trunc(RandomFraction() * n): 0..n - 1.
inline int RandomBelow(int n) { return BelowFromDraw(RandomNext(), n); }
