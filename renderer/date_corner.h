// The date a photo was taken, written small in the bottom-right corner of
// the paper while the photo is drawn.
#pragma once

#include <string>

#include "framework/bitmap.h"

// The gap between the text and the paper's edges, in pixels.
constexpr int kDateCornerMargin = 12;

// Writes `text` in `inkColor` (0xRRGGBB) on `paperColor` in the bottom-right
// corner of `canvas`; gives the rectangle it covered (empty when nothing
// was written: no text, or a canvas too small for it).
ORect DrawDateCorner(OBitmap* canvas, const std::string& text, int inkColor, int paperColor);
