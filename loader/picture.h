// The preview picture: a .bmp file, or a picture of our own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct LoaderPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // blue, green, red; rows from the top, no padding
  bool Empty() const { return pixels.empty(); }
};

// Windows and OS/2 bitmap files: 1, 4, 8, 16, 24 or 32 bits a pixel,
// uncompressed, with bit fields, or run-length encoded (8 and 4 bits); false
// for anything else. A bitmap with a side above `largestSide` is averaged
// down by a whole factor while it is read, so its size costs nothing.
bool LoadBmp(const std::string& path, LoaderPicture* picture, int largestSide = 1024);
// The preview shown when no bitmap is configured: the name on paper.
LoaderPicture DefaultPreviewPicture();
// Stretches the picture over a width x height target (nearest pixel); an
// empty picture gives black.
std::vector<std::uint8_t> Stretch(const LoaderPicture& picture, int width, int height);
