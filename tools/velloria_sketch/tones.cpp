/*
 * Recolours a bitmap in place in two passes: find the darkest and lightest pixels, then map the
 * range between them onto ink-to-paper steps.
 */
#include "tools/velloria_sketch/tones.h"

#include <algorithm>
#include <cstdint>

#include "renderer/pencil_colors.h"

void ReduceTones(OBitmap& bitmap, int tones) {
  auto brightness = [](const std::uint8_t* p) { return p[0] * 114 + p[1] * 587 + p[2] * 299; };
  int darkest = brightness(bitmap.Row(0)), lightest = darkest;
  std::uint8_t ink[3] = {};
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
      const int b = brightness(p);
      // Equality counts, so `ink` is filled even when the first pixel is the darkest.
      if (b <= darkest) darkest = b, std::copy(p, p + 3, ink);
      lightest = std::max(lightest, b);
    }
  }
  const std::uint8_t paper[3] = {kPaperColor & 0xFF, (kPaperColor >> 8) & 0xFF, (kPaperColor >> 16) & 0xFF};
  const int span = std::max(1, lightest - darkest);
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
      // Rounds to the nearest step: 60 of a span of 200 on 3 tones gives (120 + 100) / 200 = 1,
      // halfway to paper.
      const int step = ((brightness(p) - darkest) * (tones - 1) + span / 2) / span;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(ink[c] + (paper[c] - ink[c]) * step / (tones - 1));
    }
  }
}
