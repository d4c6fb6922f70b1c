// Pencil strokes: a straight line fitted to a jittered trace, drawn as a
// row of stamps that darken the drawing and use up ink, and recorded as a
// line for the animation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "renderer/hot_clones.h"
#include "renderer/sketch.h"

namespace {

using Pair = double __attribute__((vector_size(16)));
using IntPair = std::int32_t __attribute__((vector_size(8)));
using PairMask = std::int64_t __attribute__((vector_size(16)));

// Two neighbouring pixels of a stamp darkened by their factors, and their
// ink budgets lowered (0 once a factor reaches the budget).
inline void StampPair(std::uint8_t* pixels, Pair factors, double* budget) {
  const IntPair values = {pixels[0], pixels[1]};
  const IntPair darker = __builtin_convertvector(__builtin_convertvector(values, Pair) * factors, IntPair);
  pixels[0] = static_cast<std::uint8_t>(darker[0]);
  pixels[1] = static_cast<std::uint8_t>(darker[1]);
  if (!budget) return;
  Pair left;
  std::memcpy(&left, budget, sizeof left);
  left -= factors;
  const PairMask positive = left > Pair{0, 0};
  left = reinterpret_cast<Pair>(reinterpret_cast<PairMask>(left) & positive);
  std::memcpy(budget, &left, sizeof left);
}

// Darkens the 2 x 2 pixels around (x, y) of a width x height image.
inline void Stamp(std::uint8_t* image, int width, int height, double x, double y, double p, double* budget) {
  if (!(x >= 0 && x < width - 1 && y >= 0 && y < height - 1)) return;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const double fx = x - ix, fy = y - iy;
  const std::size_t at = static_cast<std::size_t>(iy) * width + ix;
  // Factors 1 - (1 - fx)(1 - fy)p, 1 - fx(1 - fy)p on the upper pair and
  // 1 - (1 - fx)fy p, 1 - fx fy p on the lower, computed two at a time in
  // the same order of operations.
  const Pair across = {1 - fx, fx};
  StampPair(image + at, 1 - across * (1 - fy) * p, budget ? budget + at : nullptr);
  StampPair(image + at + width, 1 - across * fy * p, budget ? budget + at + width : nullptr);
}

// One stroke on its way: the next stamp's place and pressure.
struct SPen {
  double x, y, pressure, dp;
};

inline void StampAndMove(std::uint8_t* image, int width, int height, double* budget, const SStroke& stroke, SPen& pen) {
  Stamp(image, width, height, pen.x, pen.y, pen.pressure, budget);
  pen.pressure += pen.dp;
  if (pen.pressure > stroke.width && pen.dp > 0) pen.dp = -pen.dp;
  pen.x += stroke.stepX;
  pen.y += stroke.stepY;
}

}  // namespace

VELLORIA_HOT bool OSketch::FitStroke(double strokeWidth, int shade, int strength, SStroke* stroke) {
  const int n = traceLength;
  double minX = 100000, minY = 100000, maxX = 0, maxY = 0;
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  bool allSameX = true;
  for (int i = 0; i < n; ++i) {
    const double px = trace[i].x, py = trace[i].y;
    if (px < minX) minX = px;
    if (px > maxX) maxX = px;
    if (py < minY) minY = py;
    if (py > maxY) maxY = py;
    sx += px;
    sy += py;
    sxy += px * py;
    sxx += px * px;
    if (px != trace[0].x) allSameX = false;
  }
  double x0, y0, x1, y1;
  if (sx > 0 && !allSameX) {
    const double a = (sx * sxy - sxx * sy) / (sx * sx - n * sxx);
    const double b = (sy - n * a) / sx;
    x0 = minX;
    y0 = b * minX + a;
    x1 = maxX;
    y1 = b * maxX + a;
  } else {
    x0 = minX;
    y0 = minY;
    x1 = maxX;
    y1 = maxY;
  }
  const double dx = x1 - x0, dy = y1 - y0;
  const int length = static_cast<int>(std::sqrt(dx * dx + dy * dy));
  if (length < 1) return false;
  // The stroke lies over the trace: fetch the drawing and the ink budget
  // there, on the trace's rows and the rows below that the stamps also
  // darken, all at once rather than one miss after the other. (Trace
  // points are inner pixels: the row below is in the picture.)
  for (int i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>(traceIndex[i]);
    __builtin_prefetch(drawing.data() + at, 1);
    __builtin_prefetch(drawing.data() + at + width, 1);
    __builtin_prefetch(inkBudget.data() + at, 1);
    __builtin_prefetch(inkBudget.data() + at + width, 1);
  }
  SStroke& s = *stroke;
  s.x = x0;
  s.y = y0;
  s.stepX = dx / length;
  s.stepY = dy / length;
  s.pressure = strokeWidth * 3 * 0.25;
  s.dp = strokeWidth * 0.25 / (length * 0.5);
  s.width = strokeWidth;
  s.length = length;
  s.startX = static_cast<int>(x0 * 100);
  s.startY = static_cast<int>(y0 * 100);
  s.shade = static_cast<std::uint8_t>(shade);
  s.strength = static_cast<std::uint8_t>(strength);
  // The stamps lie within a pixel of the fitted segment; one more pixel on
  // each side covers the rounding of the steps.
  s.left = static_cast<int>(std::floor(std::min(x0, x1))) - 2;
  s.right = static_cast<int>(std::floor(std::max(x0, x1))) + 2;
  s.top = static_cast<int>(std::floor(std::min(y0, y1))) - 2;
  s.bottom = static_cast<int>(std::floor(std::max(y0, y1))) + 2;
  return true;
}

VELLORIA_HOT void OSketch::StampStrokes(const SStroke* strokes, std::size_t count) {
  // Locals: the byte stores of the stamps could otherwise alias any member.
  std::uint8_t* const image = drawing.data();
  double* const budget = inkBudget.data();
  const int w = width, h = height;
  // A stroke's stamps overlap one another and wait for each other; two
  // strokes apart from each other are stamped side by side, which lets the
  // processor work on both at once. Stamps on different pixels do not
  // depend on their order, so the drawing is the same.
  std::size_t i = 0;
  while (i < count) {
    const SStroke& a = strokes[i];
    SPen pa{a.x, a.y, a.pressure, a.dp};
    if (i + 1 < count && a.ApartFrom(strokes[i + 1])) {
      const SStroke& b = strokes[i + 1];
      SPen pb{b.x, b.y, b.pressure, b.dp};
      const int both = std::min(a.length, b.length);
      for (int k = 0; k < both; ++k) {
        StampAndMove(image, w, h, budget, a, pa);
        StampAndMove(image, w, h, budget, b, pb);
      }
      for (int k = both; k < a.length; ++k) StampAndMove(image, w, h, budget, a, pa);
      for (int k = both; k < b.length; ++k) StampAndMove(image, w, h, budget, b, pb);
      RecordLine(a, pa.x, pa.y);
      RecordLine(b, pb.x, pb.y);
      i += 2;
    } else {
      for (int k = 0; k < a.length; ++k) StampAndMove(image, w, h, budget, a, pa);
      RecordLine(a, pa.x, pa.y);
      i += 1;
    }
  }
}

void OSketch::RecordLine(const SStroke& stroke, double x, double y) {
  if (stroke.length >= 600) return;
  // The end is the last stamp's place, one step back from (x, y).
  const int endX = static_cast<int>((x - stroke.stepX) * 100), endY = static_cast<int>((y - stroke.stepY) * 100);
  lines.push_back(OLine{static_cast<std::uint16_t>(stroke.startX), static_cast<std::uint16_t>(stroke.startY),
                        static_cast<std::uint16_t>(endX), static_cast<std::uint16_t>(endY), stroke.strength,
                        stroke.shade});
  ++lineCount;
}

void OSketch::FitAndStamp(double strokeWidth, int shade, int strength) {
  SStroke stroke;
  if (FitStroke(strokeWidth, shade, strength, &stroke)) StampStrokes(&stroke, 1);
}

void OSketch::PencilStamp(std::uint8_t* image, double x, double y, double p, double* budget) {
  Stamp(image, width, height, x, y, p, budget);
}
