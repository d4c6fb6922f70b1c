#pragma once

#include "framework/bitmap.h"

// Turns a picture stored with EXIF orientation `orientation` (1..8) upright
// into `target`: mirrored and/or turned, width and height swapped for 5..8.
// Orientation 1 (or an unknown value) copies the pixels as they are.
// Returns false when the target cannot be created.
bool OrientUpright(const OBitmap& source, int orientation, OBitmap* target);
