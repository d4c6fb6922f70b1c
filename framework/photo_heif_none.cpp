// Builds without libheif (the Windows programs for now): HEIC and AVIF
// files are recognised and refused with the reason.
#include "framework/photo_decoders.h"

bool DecodeHeif(const std::uint8_t*, std::size_t, const OPhotoDecodeRequest&, OBitmap*, OPhotoInfo* info,
                std::string* error) {
  *error = std::string(info->format) + " photos are read on Linux only for now";
  return false;
}
