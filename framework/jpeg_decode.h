// JPEG decoding with the choices that photographs need: scaled decoding,
// a pixel budget checked before any pixel is decoded, warnings treated as
// failures, and the EXIF orientation and date. OBitmap::LoadJpeg uses the defaults.
#pragma once

#include <cstdint>
#include <string>

#include "framework/bitmap.h"
#include "framework/exif.h"
#include "platform/input_file.h"

struct OJpegRequest {
  // With a value above 0 the decoder scales by 1/2, 1/4 or 1/8 while the
  // long side stays at least this long; 0 decodes at full size.
  int keepSide = 0;
  // The most pixels the decoded picture may have; 0: only the side limit.
  long long pixelBudget = 0;
  // A warning about corrupt data (a truncated file included) fails the
  // decode instead of giving a partly grey picture. Other warnings (an
  // unknown JFIF revision, say) never do.
  bool strict = false;
  // Read the EXIF orientation and date taken.
  bool readExif = false;
};

struct OJpegResult {
  int storedWidth = 0, storedHeight = 0;  // as the header declares them
  int orientation = 1;                    // EXIF 1..8
  OPhotoDate taken;                       // EXIF DateTimeOriginal
  // Why the decode failed. Without a place for it, the library's
  // messages go to stderr.
  std::string* message = nullptr;
};

// Decodes from an open file, read in order from where it stands (`data`
// null), or from memory.
bool DecodeJpeg(OBitmap& bitmap, platform::InputFile* file, const std::uint8_t* data, std::size_t size,
                const OJpegRequest& request, OJpegResult* result);
