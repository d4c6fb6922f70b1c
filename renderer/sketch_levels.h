#pragma once

#include <functional>

#include "framework/bitmap.h"
#include "renderer/sketch.h"

// Prepares the lines of one picture: the picture loaded, the ink budget, then
// `contrast` levels with falling thresholds. `betweenLevels` runs after each
// level; returning false stops the preparation (the result is then false).
bool PrepareSketch(OSketch& sketch, const OBitmap* picture, int contrast, const std::function<bool()>& betweenLevels);
