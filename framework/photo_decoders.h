// The photo decoders that take the whole file in memory (their formats
// are read out of order): WebP, and HEIF with HEVC (HEIC) or AV1 (AVIF)
// pictures. Each checks the declared size against the request before any
// pixel is decoded, fills `info` (the stored size, the EXIF orientation to
// apply and the date taken) and says why it refused a file in `error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/photo.h"
#include "framework/photo_rows.h"

// A still WebP, or an animated one's first frame.
bool DecodeWebp(const std::uint8_t* data, std::size_t size, const OPhotoDecodeRequest& request, OBitmap* picture,
                OPhotoInfo* info, std::string* error);
// The primary image, turned as the file's transforms say (HEIF keeps the
// EXIF orientation only as a record, so it is not applied again).
bool DecodeHeif(const std::uint8_t* data, std::size_t size, const OPhotoDecodeRequest& request, OBitmap* picture,
                OPhotoInfo* info, std::string* error);
