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

// Uncompressed Windows bitmaps of 1, 4, 8, 24 or 32 bits; false otherwise.
bool LoadBmp(const std::string& path, LoaderPicture* picture);
// The preview shown when no bitmap is configured: the name on paper.
LoaderPicture DefaultPreviewPicture();
// Stretches the picture over a width x height target (nearest pixel); an
// empty picture gives black.
std::vector<std::uint8_t> Stretch(const LoaderPicture& picture, int width, int height);
