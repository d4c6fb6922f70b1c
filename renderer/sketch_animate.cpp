// Stroke animation: orders the recorded lines, scales them to the screen and
// draws a growing batch of them per tick; rendering paints the drawing onto
// the canvas in graphite or colour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "renderer/sketch.h"

void OSketch::StartAnimation(int speed, int screenWidth, int screenHeight) {
  if (width == 0) return;
  linesPerTick = speed;
  speedPeriod = speed;
  tickCounter = 0;
  nextLine = 0;

  // Lines near the top-left corner, steep lines and strong outlines first:
  // their numbers sorted by key, then the lines put in that order.
  {
    const std::size_t count = lines.size();
    std::vector<std::uint32_t> order(count);
    {
      std::vector<double> keys(count);
      for (std::size_t i = 0; i < count; ++i) {
        const OLine& l = lines[i];
        const double ax = std::abs(static_cast<int>(l.x1) - static_cast<int>(l.x0));
        double ay = std::abs(static_cast<int>(l.y1) - static_cast<int>(l.y0));
        if (ay == 0) ay = 1;
        const double x0 = l.x0, y0 = l.y0;
        keys[i] = (ax / ay) / l.strength * (x0 * x0 + y0 * y0);
        order[i] = static_cast<std::uint32_t>(i);
      }
      std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    }
    std::vector<OLine> sorted(count);
    for (std::size_t i = 0; i < count; ++i) sorted[i] = lines[order[i]];
    lines.swap(sorted);
  }

  const double fx = static_cast<double>(screenWidth) / width;
  const double fy = static_cast<double>(screenHeight) / height;
  if (fx <= fy) {
    scale = fx;
    height = static_cast<int>(height * scale);
    width = screenWidth;
  } else {
    scale = fy;
    width = static_cast<int>(width * scale);
    height = screenHeight;
  }
  std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, 255).swap(drawing);
  changed.Reset(width, height);
  changed.AddAll();
}

namespace {
constexpr int kStampsAhead = 8;
}  // namespace

bool OSketch::StepAnimation() {
  if (lineCount <= nextLine) return false;
  int n = linesPerTick;
  if (nextLine + n >= lineCount) n = lineCount - nextLine;
  // Whether a stamp at (x, y) lies inside the drawing, with the pixel below
  // right of it: only then does it darken its 2 x 2 pixels.
  const auto inside = [right = width - 1, bottom = height - 1](double x, double y) {
    return x >= 0 && x < right && y >= 0 && y < bottom;
  };
  for (int i = nextLine; i < nextLine + n; ++i) {
    const OLine& l = lines[i];
    double x = l.x0 * 0.01 * scale, y = l.y0 * 0.01 * scale;
    const double dx = l.x1 * 0.01 * scale - x, dy = l.y1 * 0.01 * scale - y;
    const int length = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    if (length < 1 || length > 600) continue;
    const double stepX = dx / length, stepY = dy / length;
    double w = l.shade * maxWidth / 255;
    if (w < 0.025) w = 0.025;
    double pressure = w * 3 * 0.25;
    double dp = w * 0.25 / (length * 0.5);
    for (int k = 0; k < length; ++k) {
      // The drawing's lines a few stamps on are seldom in the cache when a
      // tick comes: asking for them now overlaps their fetches with the
      // stamps before them.
      const double aheadX = x + kStampsAhead * stepX, aheadY = y + kStampsAhead * stepY;
      if (inside(aheadX, aheadY)) {
        const std::uint8_t* ahead =
            drawing.data() + static_cast<std::size_t>(aheadY) * width + static_cast<std::size_t>(aheadX);
        __builtin_prefetch(ahead, 1, 3);
        __builtin_prefetch(ahead + width, 1, 3);
      }
      PencilStamp(drawing.data(), x, y, pressure);
      // The 2 x 2 pixels that a stamp inside the drawing darkens.
      if (inside(x, y)) changed.AddSquareOfTwo(static_cast<int>(x), static_cast<int>(y));
      pressure += dp;
      if (pressure > maxWidth && dp > 0) dp = -dp;
      x += stepX;
      y += stepY;
    }
  }
  nextLine += n;
  if (++tickCounter == speedPeriod) {
    tickCounter = 0;
    linesPerTick += 1;
  }
  return true;
}

// Paints the drawing straight into the canvas at the centred placement: the
// same pixels as composing a temporary bitmap and copying it, without one.
void OSketch::Render(const OSketch* sketch, OBitmap* canvas, const std::uint8_t table[256][3],
                     const std::vector<ORect>* only) {
  if (!sketch || !canvas || !canvas->HasPixels() || sketch->drawing.empty()) return;
  const int left = (canvas->Width() - sketch->width) / 2;
  const int top = (canvas->Height() - sketch->height) / 2;
  // The part of the drawing that lands on the canvas.
  const ORect inside{std::max(0, -left), std::max(0, -top), std::min(sketch->width, canvas->Width() - left),
                     std::min(sketch->height, canvas->Height() - top)};
  // The table's three bytes of each shade followed by a spare one, so that a
  // pixel is written with one four-byte store.
  std::uint8_t colors[256][4];
  for (int d = 0; d < 256; ++d) {
    std::memcpy(colors[d], table[d], 3);
    colors[d][3] = 0;
  }
  auto paint = [&](const ORect& r) {
    const int x0 = std::max(r.left, inside.left), x1 = std::min(r.right, inside.right);
    const int y0 = std::max(r.top, inside.top), y1 = std::min(r.bottom, inside.bottom);
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* d = &sketch->drawing[static_cast<std::size_t>(y) * sketch->width];
      std::uint8_t* out = canvas->Row(top + y) + 3 * (left + x0);
      // Each store's fourth byte lands on the next pixel, which is written
      // after it; the last pixel of the run gets its three bytes only.
      int x = x0;
      for (; x + 1 < x1; ++x, out += 3) std::memcpy(out, colors[d[x]], 4);
      std::memcpy(out, colors[d[x]], 3);
    }
  };
  if (!only) {
    paint(inside);
    return;
  }
  for (const ORect& r : *only) paint(r);
}

void OSketch::RenderGraphite(const OSketch* sketch, OBitmap* canvas, int paper, const std::vector<ORect>* only) {
  std::uint8_t table[256][3];
  GraphiteShades(paper, table);
  Render(sketch, canvas, table, only);
}

void OSketch::RenderColored(const OSketch* sketch, OBitmap* canvas, int pencil, int paper,
                            const std::vector<ORect>* only) {
  std::uint8_t table[256][3];
  ColoredShades(pencil, paper, table);
  Render(sketch, canvas, table, only);
}

void OSketch::GraphiteShades(int paper, std::uint8_t table[256][3]) {
  for (int d = 0; d < 256; ++d)
    for (int c = 0; c < 3; ++c) table[d][c] = static_cast<std::uint8_t>((d * ((paper >> (8 * c)) & 0xFF)) >> 8);
}

void OSketch::ColoredShades(int pencil, int paper, std::uint8_t table[256][3]) {
  for (int d = 0; d < 256; ++d) {
    for (int c = 0; c < 3; ++c) {
      const int pc = (pencil >> (8 * c)) & 0xFF, pa = (paper >> (8 * c)) & 0xFF;
      int v;
      if (d <= 128)
        v = (((d * pc) >> 7) * pa) >> 8;
      else
        v = pc + static_cast<int>(std::floor((pa - pc) * (d - 128) / 128.0));
      table[d][c] = static_cast<std::uint8_t>(v);
    }
  }
}
