#include "renderer/sketch_levels.h"

#include <algorithm>

#include "renderer/random.h"

bool PrepareSketch(OSketch& sketch, const OBitmap* picture, int contrast, const std::function<bool()>& betweenLevels) {
  if (!sketch.LoadPicture(picture, betweenLevels)) return false;
  sketch.BuildInkBudget(1000.0);
  sketch.levelCount = contrast;
  sketch.levelStep = 8;
  sketch.lengthSpan = 40;
  sketch.maxWidth = 0.1;
  sketch.lineCount = 0;
  for (int i = 0; i < sketch.levelCount; ++i) {
    // Half the span as a whole number, as the drawings have always been made.
    // NOLINTNEXTLINE(bugprone-integer-division)
    const int maxLength = static_cast<int>(RandomFraction() * (sketch.lengthSpan / 2)) + sketch.lengthSpan / 2;
    sketch.PrepareLevel(maxLength, 0.1, std::max(0, 255 - sketch.levelStep * i), 255);
    if (betweenLevels && !betweenLevels()) return false;
  }
  // The buffers of the preparation would sit idle until the next picture:
  // the drawing of the screen's size takes their place.
  sketch.ReleasePreparation();
  return true;
}
