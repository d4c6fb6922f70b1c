// PNG photos, read a row at a time and scaled while they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/bitmap.h"
#include "framework/photo_rows.h"
#include "platform/input_file.h"

// Decodes from an open file, read in order (`data` null), or from memory.
// `storedWidth` and `storedHeight` get the declared size once it is read.
// An interlaced file, which must be held whole, may declare a quarter of
// request.pixelBudget.
bool DecodePng(platform::InputFile* file, const std::uint8_t* data, std::size_t size,
               const OPhotoDecodeRequest& request, OBitmap* picture, int* storedWidth, int* storedHeight,
               std::string* error);
