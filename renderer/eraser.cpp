#include "renderer/eraser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "renderer/random.h"

namespace {

// Adds to each of `n` bytes its own amount, capped at its own limit (a
// channel of the paper colour). Byte by byte over whole pixels, so that the
// compiler can do many at a time.
inline void Lighten(std::uint8_t* p, const std::uint8_t* amount, const std::uint8_t* limit, int n) {
  for (int k = 0; k < n; ++k) {
    std::uint8_t v = static_cast<std::uint8_t>(p[k] + amount[k]);
    if (v < p[k]) v = 255;  // the sum passed 255, and so every limit
    p[k] = v < limit[k] ? v : limit[k];
  }
}

// The paper colour in the canvas's byte order, repeated for `pixels` pixels.
void RepeatPaper(const OPaper& paper, std::uint8_t* out, int pixels) {
  for (int i = 0; i < pixels; ++i) {
    out[3 * i] = static_cast<std::uint8_t>(paper.blue);
    out[3 * i + 1] = static_cast<std::uint8_t>(paper.green);
    out[3 * i + 2] = static_cast<std::uint8_t>(paper.red);
  }
}

// The brush with each strength once for each of a pixel's three bytes, and a
// row of paper as wide as the brush.
struct SBrushBytes {
  SBrushBytes(const std::uint8_t brushMask[kBrushSize * kBrushSize], const OPaper& paper) {
    for (int i = 0; i < kBrushSize * kBrushSize; ++i)
      amount[3 * i] = amount[3 * i + 1] = amount[3 * i + 2] = brushMask[i];
    RepeatPaper(paper, limit, kBrushSize);
  }
  std::uint8_t amount[3 * kBrushSize * kBrushSize];
  std::uint8_t limit[3 * kBrushSize];
};

void Stamp(OBitmap* canvas, int left, int top, const OSketchPlacement& at, const SBrushBytes& brush,
           OChangedArea* changed) {
  // Pixel by pixel, rows first, the first pixel outside the sketch (or the
  // canvas) ends the whole stamp: a row is cut short at the right edge and
  // is then the last, and the first row below the bottom edge stops it.
  const int rx = left - at.sketchLeft, ry = top - at.sketchTop;
  if (ry < 0 || rx < 0 || left < 0 || top < 0) return;
  const int columns = std::min({kBrushSize, at.sketchWidth - rx, canvas->Width() - left});
  if (columns <= 0) return;
  const int rows = std::min({kBrushSize, at.sketchHeight - ry, canvas->Height() - top});
  if (changed && rows > 0) changed->Add(left, top, left + columns, top + (columns < kBrushSize ? 1 : rows));
  for (int i = 0; i < rows; ++i) {
    Lighten(canvas->Row(top + i) + 3 * left, brush.amount + 3 * i * kBrushSize, brush.limit, 3 * columns);
    if (columns < kBrushSize) return;
  }
}

// One step of the fade over the columns from x0 to the right edge, in
// pieces of rows. A pixel at the paper colour stays as it is, so a piece that
// is all paper is only read, and only the others count as changed. The first
// step reads every piece; each later one only those that the step before
// changed (`pieces`), as the others were paper already.
constexpr int kFadePiece = 64;
void FadeStep(OBitmap* canvas, int x0, const OPaper& paper, bool firstStep, std::vector<std::uint8_t>* pieces,
              OChangedArea* changed) {
  std::uint8_t paperPiece[3 * kFadePiece], step[3 * kFadePiece];
  RepeatPaper(paper, paperPiece, kFadePiece);
  std::memset(step, 13, sizeof step);
  const int perRow = std::max(0, (canvas->Width() - x0 + kFadePiece - 1) / kFadePiece);
  const std::size_t count = static_cast<std::size_t>(perRow) * canvas->Height();
  if (pieces->size() != count) firstStep = true;
  if (firstStep) pieces->assign(count, 1);
  std::uint8_t* flag = pieces->data();
  for (int y = 0; y < canvas->Height(); ++y) {
    std::uint8_t* row = canvas->Row(y);
    for (int x = x0; x < canvas->Width(); x += kFadePiece, ++flag) {
      if (!*flag) continue;
      const int n = std::min(kFadePiece, canvas->Width() - x);
      std::uint8_t* p = row + 3 * x;
      if (std::memcmp(p, paperPiece, 3 * static_cast<std::size_t>(n)) == 0) {
        *flag = 0;
        continue;
      }
      Lighten(p, step, paperPiece, 3 * n);
      if (changed) changed->Add(x, y, x + n, y + 1);
    }
  }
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
  Stamp(canvas, left, top, at, SBrushBytes(brushMask, paper), changed);
}

bool Transition(OEraser& e, OBitmap* canvas, const OSketchPlacement& at,
                const std::uint8_t brushMask[kBrushSize * kBrushSize], const OPaper& paper, OChangedArea* changed) {
  if (e.eraserPhase == OEraser::kFading) {
    if (e.fadeLevel + 13 < 255) {
      e.fadeLevel += 13;
      FadeStep(canvas, std::max(0, at.sketchLeft), paper, e.fadeLevel == 13, &e.fadePieces, changed);
      return true;
    }
    e.fadePieces.clear();
    e.fadeLevel = 0;
    e.eraserPhase = OEraser::kRubbingOut;
    return false;
  }
  e.eraserSpeed += 0.1;
  // 44 steps on the first tick, 4 more on every tick: 40 x speed, rounded,
  // since the sums of tenths are not exact in binary (40 x 1.1 is 44.0, but
  // 40 x (1.1 + 0.1) is a little above 48).
  const long steps = std::lround(40 * e.eraserSpeed);
  const SBrushBytes brush(brushMask, paper);
  for (long s = 1; s <= steps; ++s) {
    if (e.eraserX + e.eraserVX > at.sketchWidth && e.eraserY + e.eraserVY > at.sketchHeight) {
      e.eraserX = 0.0;
      e.eraserY = 50.0;
      e.eraserVX = 1.4;
      e.eraserVY = -1.0;
      e.eraserSpeed = 1.0;
      e.eraserPhase = OEraser::kFading;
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
    Stamp(canvas, static_cast<int>(at.sketchLeft + e.eraserX), static_cast<int>(at.sketchTop + e.eraserY), at, brush,
          changed);
    e.eraserX += e.eraserVX;
    e.eraserY += e.eraserVY;
  }
  return true;
}
