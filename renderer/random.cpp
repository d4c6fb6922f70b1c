#include "renderer/random.h"

std::uint32_t randomState = 1;

double RandomFraction() {
  int r = RandomNext();
  if (r == 32767) r = 0;
  return r / 32767.0;
}

void RandomNextMany(std::uint16_t* out, std::size_t count) {
  // Four steps of the generator at once: x -> a^4 x + c (a^3 + a^2 + a + 1).
  constexpr std::uint32_t a = 214013u, c = 2531011u;
  constexpr std::uint32_t a4 = a * a * a * a, c4 = c * (a * a * a + a * a + a + 1);
  std::uint32_t s0 = randomState * a + c;
  std::uint32_t s1 = s0 * a + c, s2 = s1 * a + c, s3 = s2 * a + c;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    out[i] = static_cast<std::uint16_t>(s0 >> 16 & 0x7FFF);
    out[i + 1] = static_cast<std::uint16_t>(s1 >> 16 & 0x7FFF);
    out[i + 2] = static_cast<std::uint16_t>(s2 >> 16 & 0x7FFF);
    out[i + 3] = static_cast<std::uint16_t>(s3 >> 16 & 0x7FFF);
    randomState = s3;
    s0 = s0 * a4 + c4, s1 = s1 * a4 + c4, s2 = s2 * a4 + c4, s3 = s3 * a4 + c4;
  }
  for (; i < count; ++i) out[i] = static_cast<std::uint16_t>(RandomNext());
}
