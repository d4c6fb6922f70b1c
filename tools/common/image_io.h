// Picture files for the tools: JPEG and PNG in, PNG and JPEG out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/bitmap.h"

// Reads a JPEG or PNG file (by its first bytes), or the first image of a clip
// file. On failure `error` says why.
bool LoadPicture(const std::string& path, OBitmap* bitmap, std::string* error);
// The same for a file already read into `bytes`.
bool DecodePicture(const std::string& bytes, const std::string& path, OBitmap* bitmap, std::string* error);
bool SavePng(const OBitmap& bitmap, const std::string& path);
// With the mask as alpha (255 - transparency) when the bitmap has one.
bool SavePngWithMask(const OBitmap& bitmap, const std::string& path);
bool EncodeJpeg(const OBitmap& bitmap, int quality, std::vector<std::uint8_t>* out);
