#include "renderer/random.h"

std::uint32_t randomState = 1;

double RandomFraction() {
  int r = RandomNext();
  if (r == 32767) r = 0;
  return r / 32767.0;
}
