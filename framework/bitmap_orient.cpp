#include "framework/bitmap_orient.h"

#include <cstddef>
#include <cstring>

namespace {

// Where target pixel (x, y) comes from: source x = sx0 + x * sxx + y * sxy,
// source y = sy0 + x * syx + y * syy, with the origins in source pixels.
struct Mapping {
  bool swap;
  int sxx, sxy, syx, syy;
  bool flipX, flipY;  // sx0 = width - 1, sy0 = height - 1
};

Mapping MappingFor(int orientation) {
  switch (orientation) {
    case 2: return {false, -1, 0, 0, 1, true, false};
    case 3: return {false, -1, 0, 0, -1, true, true};
    case 4: return {false, 1, 0, 0, -1, false, true};
    case 5: return {true, 0, 1, 1, 0, false, false};
    case 6: return {true, 0, 1, -1, 0, false, true};
    case 7: return {true, 0, -1, -1, 0, true, true};
    case 8: return {true, 0, -1, 1, 0, true, false};
    default: return {false, 1, 0, 0, 1, false, false};
  }
}

}  // namespace

bool OrientUpright(const OBitmap& source, int orientation, OBitmap* target) {
  const int w = source.Width(), h = source.Height();
  const Mapping m = MappingFor(orientation);
  const int tw = m.swap ? h : w, th = m.swap ? w : h;
  if (!target->Create(tw, th, -1)) return false;
  const int sx0 = m.flipX ? w - 1 : 0, sy0 = m.flipY ? h - 1 : 0;
  // Picture rows run downward in memory order reversed: a step of one
  // source row down is -pitch bytes.
  const std::ptrdiff_t pitch = source.Pitch();
  const std::ptrdiff_t stepX = 3 * m.sxx - pitch * m.syx;
  const std::ptrdiff_t stepY = 3 * m.sxy - pitch * m.syy;
  const std::uint8_t* origin = source.Row(sy0) + 3 * sx0;
  for (int y = 0; y < th; ++y) {
    const std::uint8_t* in = origin + stepY * y;
    std::uint8_t* out = target->Row(y);
    if (stepX == 3) {
      std::memcpy(out, in, static_cast<std::size_t>(tw) * 3);
      continue;
    }
    for (int x = 0; x < tw; ++x, in += stepX, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
  return true;
}
