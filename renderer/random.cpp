#include "renderer/random.h"

namespace {
std::uint32_t state = 1;
}

void RandomSeed(std::uint32_t seed) { state = seed; }

int RandomNext() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

double RandomFraction() {
  int r = RandomNext();
  if (r == 32767) r = 0;
  return r / 32767.0;
}

int RandomBelow(int n) { return static_cast<int>(RandomFraction() * n); }
