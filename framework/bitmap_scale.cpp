#include "framework/bitmap_scale.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool ScaleDownToFit(const OBitmap& source, int maxWidth, int maxHeight, OBitmap* target,
                    const std::function<bool()>& keepGoing) {
  const int sw = source.Width(), sh = source.Height();
  if (!source.HasPixels()) return false;
  double factor = std::min(1.0, std::min(static_cast<double>(maxWidth) / sw, static_cast<double>(maxHeight) / sh));
  const int tw = std::max(1, std::min(maxWidth, static_cast<int>(sw * factor)));
  const int th = std::max(1, std::min(maxHeight, static_cast<int>(sh * factor)));
  if (!target->Create(tw, th, -1)) return false;
  if (tw == sw && th == sh) {
    for (int y = 0; y < sh; ++y) std::memcpy(target->Row(y), source.Row(y), static_cast<std::size_t>(sw) * 3);
    return true;
  }
  // Each target pixel averages the source area it covers, with fractional
  // weights at the edges; one row of per-channel sums at a time.
  const double xs = static_cast<double>(sw) / tw, ys = static_cast<double>(sh) / th;
  std::vector<double> sums(static_cast<std::size_t>(tw) * 3);
  for (int ty = 0; ty < th; ++ty) {
    if (keepGoing && !keepGoing()) return false;
    std::fill(sums.begin(), sums.end(), 0.0);
    const double y0 = ty * ys, y1 = (ty + 1) * ys;
    for (int sy = static_cast<int>(y0); sy < std::min(sh, static_cast<int>(y1 + 0.999999)); ++sy) {
      const double wy = std::min(y1, sy + 1.0) - std::max(y0, static_cast<double>(sy));
      if (wy <= 0) continue;
      const std::uint8_t* row = source.Row(sy);
      for (int tx = 0; tx < tw; ++tx) {
        const double x0 = tx * xs, x1 = (tx + 1) * xs;
        double* s = &sums[static_cast<std::size_t>(tx) * 3];
        for (int sx = static_cast<int>(x0); sx < std::min(sw, static_cast<int>(x1 + 0.999999)); ++sx) {
          const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, static_cast<double>(sx)));
          const std::uint8_t* p = row + 3 * sx;
          s[0] += w * p[0];
          s[1] += w * p[1];
          s[2] += w * p[2];
        }
      }
    }
    const double area = xs * ys;
    std::uint8_t* out = target->Row(ty);
    for (int i = 0; i < tw * 3; ++i) out[i] = static_cast<std::uint8_t>(std::min(255.0, sums[i] / area + 0.5));
  }
  return true;
}
