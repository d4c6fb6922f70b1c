// The renderer's one random generator: integers 0..32767 from a seedable
// linear congruential generator (the C library's rand() of some systems
// yields far larger values and is not used).
#pragma once

#include <cstdint>

void RandomSeed(std::uint32_t seed);
int RandomNext();  // 0..32767
// The next value r, 32767 taken as 0, divided by 32767: in [0, 1).
double RandomFraction();
// trunc(RandomFraction() * n): 0..n - 1.
int RandomBelow(int n);
