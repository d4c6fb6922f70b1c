#pragma once

#include <functional>

#include "framework/bitmap.h"

// Scales `source` down by area averaging so that both sides stay within
// maxWidth x maxHeight, keeping its proportions; a picture that already fits
// is copied as it is. Returns false when the target cannot be created, or
// when `keepGoing`, asked between rows, says to stop.
bool ScaleDownToFit(const OBitmap& source, int maxWidth, int maxHeight, OBitmap* target,
                    const std::function<bool()>& keepGoing = nullptr);
