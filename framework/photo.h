// Photographs (JPEG, PNG, HEIC, AVIF and WebP files, told apart by their
// content) read for sketching or packing: the size checked before decoding,
// large JPEGs and WebPs decoded scaled, the picture turned upright, and
// anything that does not decode cleanly refused with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "framework/exif.h"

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

// The file names searched for photos in a folder, compared ignoring case.
extern const std::vector<std::string> kPhotoExtensions;
// What a photo folder is searched for, in words: "JPEG, PNG, HEIC, AVIF or WebP".
extern const char kPhotoFormatNames[];

struct OPhotoInfo {
  const char* format = "";  // "JPEG", "PNG", "HEIC", "AVIF", "WebP"
  bool jpeg = false;
  int storedWidth = 0, storedHeight = 0;  // as the file declares them
  int orientation = 1;                    // EXIF orientation that was applied
  OPhotoDate taken;                       // EXIF DateTimeOriginal, when there is one
};

// Scales a picture with a side of kPhotoSideLimit or more to
// kPhotoScaledSide on the long side, and stretches one thinner than
// kPhotoShortestSide to that; false when that fails.
bool FitForSketch(OBitmap* picture);
// Whether the bytes start like a photo file of one of the formats (the
// first 64 bytes of a file are enough).
bool LooksLikePhoto(const std::uint8_t* data, std::size_t size);
bool ReadPhoto(const std::string& path, const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info,
               std::string* error);
bool DecodePhoto(const std::uint8_t* data, std::size_t size, const OPhotoRequest& request, OBitmap* picture,
                 OPhotoInfo* info, std::string* error);
