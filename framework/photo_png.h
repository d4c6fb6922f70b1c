// PNG photos, read a row at a time and scaled while they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/bitmap.h"
#include "platform/input_file.h"

struct OPngRequest {
  // Pictures with a side of fitLimit or more come out with fitSide on the
  // long side (0: at their own size). The rows are scaled as they are read,
  // so the whole picture is never held.
  int fitLimit = 0, fitSide = 0;
  // Keep the alpha as the mask (at the picture's own size); otherwise
  // transparent pixels are laid on white.
  bool keepAlpha = false;
  // The most pixels the file may declare; an interlaced file, which must be
  // held whole, a quarter of that.
  long long pixelBudget = 0;
};

// Decodes from an open file, read in order (`data` null), or from memory. `storedWidth` and
// `storedHeight` get the declared size once it is read.
bool DecodePng(platform::InputFile* file, const std::uint8_t* data, std::size_t size, const OPngRequest& request,
               OBitmap* picture, int* storedWidth, int* storedHeight, std::string* error);
