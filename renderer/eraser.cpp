#include "renderer/eraser.h"

#include <algorithm>
#include <cmath>

#include "renderer/random.h"

namespace {

// Adds `amount` to each channel, each capped at the paper's channel.
inline void Lighten(std::uint8_t* p, int amount, const OPaper& paper) {
  p[0] = static_cast<std::uint8_t>(std::min(p[0] + amount, paper.blue));
  p[1] = static_cast<std::uint8_t>(std::min(p[1] + amount, paper.green));
  p[2] = static_cast<std::uint8_t>(std::min(p[2] + amount, paper.red));
}

}  // namespace

void BuildEraser(std::uint8_t brushMask[kBrushSize * kBrushSize], int strength) {
  for (int i = 0; i < kBrushSize; ++i)
    for (int j = 0; j < kBrushSize; ++j) {
      const double d = std::sqrt(static_cast<double>((i - 15) * (i - 15) + (j - 15) * (j - 15)));
      brushMask[i * kBrushSize + j] = d > 15 ? 0 : static_cast<std::uint8_t>(static_cast<int>(strength * (1 - d / 15)));
    }
}

void EraseStamp(OBitmap* canvas, int left, int top, const OSketchPlacement& at,
                const std::uint8_t brushMask[kBrushSize * kBrushSize], const OPaper& paper, OChangedArea* changed) {
  const int rx = left - at.sketchLeft, ry = top - at.sketchTop;
  if (changed && ry >= 0 && rx >= 0 && ry < at.sketchHeight && rx < at.sketchWidth)
    changed->Add(left, top, left + kBrushSize, top + kBrushSize);
  for (int i = 0; i < kBrushSize; ++i) {
    for (int j = 0; j < kBrushSize; ++j) {
      // The first pixel outside the sketch ends the whole stamp.
      if (ry < 0 || ry + i >= at.sketchHeight || rx < 0 || rx + j >= at.sketchWidth) return;
      const int cx = left + j, cy = top + i;
      if (cx < 0 || cy < 0 || cx >= canvas->Width() || cy >= canvas->Height()) return;
      Lighten(canvas->Row(cy) + 3 * cx, brushMask[i * kBrushSize + j], paper);
    }
  }
}

bool Transition(OEraser& e, OBitmap* canvas, const OSketchPlacement& at,
                const std::uint8_t brushMask[kBrushSize * kBrushSize], const OPaper& paper, OChangedArea* changed) {
  if (e.eraserPhase == 2) {
    if (e.fadeLevel + 13 < 255) {
      e.fadeLevel += 13;
      const int x0 = std::max(0, at.sketchLeft);
      if (changed) changed->Add(x0, 0, canvas->Width(), canvas->Height());
      for (int y = 0; y < canvas->Height(); ++y) {
        std::uint8_t* p = canvas->Row(y) + 3 * x0;
        for (int x = x0; x < canvas->Width(); ++x, p += 3) Lighten(p, 13, paper);
      }
      return true;
    }
    e.fadeLevel = 0;
    e.eraserPhase = 0;
    return false;
  }
  e.eraserSpeed += 0.1;
  // 44 steps on the first tick, 4 more on every tick: 40 x speed, rounded,
  // since the sums of tenths are not exact in binary (40 x 1.1 is 44.0, but
  // 40 x (1.1 + 0.1) is a little above 48).
  const long steps = std::lround(40 * e.eraserSpeed);
  for (long s = 1; s <= steps; ++s) {
    if (e.eraserX + e.eraserVX > at.sketchWidth && e.eraserY + e.eraserVY > at.sketchHeight) {
      e.eraserX = 0.0;
      e.eraserY = 50.0;
      e.eraserVX = 1.4;
      e.eraserVY = -1.0;
      e.eraserSpeed = 1.0;
      e.eraserPhase = 2;
      return true;
    }
    if (e.eraserY + e.eraserVY < 0 || e.eraserX + e.eraserVX > at.sketchWidth) {
      e.eraserVX = -1.4 + RandomBelow(100) * 0.0005;
      e.eraserVY = 1.0 + RandomBelow(100) * 0.0005;
    }
    if (e.eraserX + e.eraserVX < 0 || e.eraserY + e.eraserVY > at.sketchHeight) {
      e.eraserVX = 1.4 + RandomBelow(100) * 0.0005;
      e.eraserVY = -1.0 + RandomBelow(100) * 0.0005;
    }
    EraseStamp(canvas, static_cast<int>(at.sketchLeft + e.eraserX), static_cast<int>(at.sketchTop + e.eraserY), at,
               brushMask, paper, changed);
    e.eraserX += e.eraserVX;
    e.eraserY += e.eraserVY;
  }
  return true;
}
