// Picture files for the tools: JPEG and PNG in, PNG and JPEG out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "framework/photo.h"

// The full-size picture with a PNG's alpha as its mask.
constexpr OPhotoRequest kWholePicture{false, true};

// Reads a photo file (by its first bytes) as the photo reader does,
// or the first image of a clip file. On failure `error` says why.
bool LoadPicture(const std::string& path, const OPhotoRequest& request, OBitmap* bitmap, std::string* error,
                 OPhotoInfo* info = nullptr);
// Writes a PNG (platform::WriteFileReplacing); `error` says why not.
bool SavePng(const OBitmap& bitmap, const std::string& path, std::string* error = nullptr);
// With the mask as alpha (255 - transparency) when the bitmap has one.
bool SavePngWithMask(const OBitmap& bitmap, const std::string& path, std::string* error = nullptr);
bool EncodeJpeg(const OBitmap& bitmap, int quality, std::vector<std::uint8_t>* out);
