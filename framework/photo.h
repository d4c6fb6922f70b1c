// Photographs (JPEG and PNG files) read for sketching or packing: the size
// checked before decoding, large JPEGs decoded scaled, the picture turned
// upright, and anything that does not decode cleanly refused with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/bitmap.h"

// The most pixels a photo may decode to (after any scaled decoding).
constexpr long long kPhotoPixelBudget = 50'000'000;
// Pictures with a side of kPhotoSideLimit or more are sketched at
// kPhotoScaledSide on the long side (line records hold hundredths of a
// pixel in 16 bits).
constexpr int kPhotoSideLimit = 655;
constexpr int kPhotoScaledSide = 640;
// The pencil needs rows to draw on: a picture thinner than this once fitted
// (a long panorama) is stretched across to it.
constexpr int kPhotoShortestSide = 16;

struct OPhotoRequest {
  // Fit the picture for sketching (see kPhotoSideLimit); otherwise the
  // picture keeps its full size.
  bool fitForSketch = true;
  // Keep a PNG's alpha as the bitmap's mask; otherwise transparent pixels
  // are laid on white.
  bool keepAlpha = false;
};

struct OPhotoInfo {
  bool jpeg = false;
  int storedWidth = 0, storedHeight = 0;  // as the file declares them
  int orientation = 1;                    // EXIF orientation that was applied
};

// Scales a picture with a side of kPhotoSideLimit or more to
// kPhotoScaledSide on the long side, and stretches one thinner than
// kPhotoShortestSide to that; false when that fails.
bool FitForSketch(OBitmap* picture);
// Whether the bytes start like a JPEG or a PNG file.
bool LooksLikePhoto(const std::uint8_t* data, std::size_t size);
bool ReadPhoto(const std::string& path, const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info,
               std::string* error);
bool DecodePhoto(const std::uint8_t* data, std::size_t size, const OPhotoRequest& request, OBitmap* picture,
                 OPhotoInfo* info, std::string* error);
