// The backends' shared present steps: clipping a rectangle to the window
// and turning 24-bit rows into 32-bit ones.
#include "platform/present_rows.h"

#include <algorithm>
#include <cstring>

namespace platform {

bool ClipPresentRect(const Rect& rect, int targetX, int targetY, int windowWidth, int windowHeight, int* sourceX,
                     int* sourceY, int* x, int* y, int* width, int* height) {
  *sourceX = rect.left;
  *sourceY = rect.top;
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  *x = rect.left + targetX;
  *y = rect.top + targetY;
  if (*x < 0) {
    *sourceX -= *x;
    *width += *x;
    *x = 0;
  }
  if (*y < 0) {
    *sourceY -= *y;
    *height += *y;
    *y = 0;
  }
  if (*x + *width > windowWidth) *width = windowWidth - *x;
  if (*y + *height > windowHeight) *height = windowHeight - *y;
  return *width > 0 && *height > 0;
}

namespace {

// A narrow rectangle's rows each lie on other memory pages, which are
// seldom in the cache when a tick comes: asking for the lines of the row
// kPrefetchAhead rows below while converting one lets their fetches overlap
// instead of waiting for one after another. (Wide rectangles stream well
// enough on their own.)
constexpr int kPrefetchAhead = 4;
constexpr int kPrefetchWidest = 128;  // pixels

}  // namespace

void ConvertRows(const PixelView& source, int sourceX, int sourceY, int width, int height, std::uint32_t* target,
                 std::ptrdiff_t targetPitch) {
  const bool prefetch = width <= kPrefetchWidest;
  const int sourceBytes = source.palette ? 1 : 3;
  // Rows outside the source read as black rather than outside its memory.
  for (int r = 0; r < height; ++r) {
    std::uint32_t* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target) + r * targetPitch);
    if (prefetch) {
      // The first rows ahead of the first, then one row ahead each time.
      for (int a = r == 0 ? 0 : kPrefetchAhead; a <= kPrefetchAhead && r + a < height; ++a) {
        const std::uint8_t* ahead = reinterpret_cast<const std::uint8_t*>(out) + a * targetPitch;
        for (int b = 0; b < 4 * width; b += 64) __builtin_prefetch(ahead + b, 1, 0);
        const int sy = sourceY + r + a;
        if (sy >= 0 && sy < source.height && sourceX >= 0 && sourceX < source.width)
          __builtin_prefetch(source.row0 + sy * source.stride + sourceBytes * sourceX, 0, 0);
      }
    }
    int sy = sourceY + r;
    if (sy < 0 || sy >= source.height) {
      std::memset(out, 0, static_cast<std::size_t>(width) * 4);
      continue;
    }
    const std::uint8_t* in = source.row0 + sy * source.stride;
    int x0 = sourceX, x1 = sourceX + width;
    int c = 0;
    for (; x0 + c < 0 && c < width; ++c) out[c] = 0;
    int end = x1 <= source.width ? width : source.width - sourceX;
    if (source.palette) {
      const std::uint32_t* palette = source.palette;
      const std::uint8_t* p = in + x0;
      for (; c < end; ++c) out[c] = palette[p[c]];
    } else {
      // Four bytes read for each pixel's three (all but the last pixel of
      // the row, whose fourth byte may lie past the source's memory).
      const std::uint8_t* p = in + 3 * (x0 + c);
      for (; c + 1 < end; ++c, p += 3) {
        std::uint32_t v;
        std::memcpy(&v, p, sizeof v);
        out[c] = v & 0xFFFFFFu;
      }
      for (; c < end; ++c, p += 3)
        out[c] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                 (static_cast<std::uint32_t>(p[2]) << 16);
    }
    for (; c < width; ++c) out[c] = 0;
  }
}

void JoinIntoBands(const std::vector<Rect>& in, int bandRows, int gap, std::vector<Rect>* out) {
  struct Span {
    int band;
    Rect rect;
  };
  std::vector<Span> spans;
  for (const Rect& r : in)
    for (int band = r.top / bandRows; band * bandRows < r.bottom; ++band)
      spans.push_back(Span{
          band, Rect{r.left, std::max(r.top, band * bandRows), r.right, std::min(r.bottom, (band + 1) * bandRows)}});
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.band != b.band ? a.band < b.band : a.rect.left < b.rect.left;
  });
  out->clear();
  int band = -1;
  for (const Span& s : spans) {
    if (s.band == band && s.rect.left <= out->back().right + gap) {
      Rect& joined = out->back();
      joined.right = std::max(joined.right, s.rect.right);
      joined.top = std::min(joined.top, s.rect.top);
      joined.bottom = std::max(joined.bottom, s.rect.bottom);
    } else {
      out->push_back(s.rect);
      band = s.band;
    }
  }
}

}  // namespace platform
