// The body of the fuzz targets of the decoders that take a whole file from
// memory (HEIF, WebP): each input decoded fitted for sketching, as the
// renderer reads photos, and at full size with the alpha kept, as the
// tools read pictures.
#pragma once

#include <cstdint>
#include <string>

#include "framework/photo_decoders.h"

// A tenth of the photo reader's budget: the run's memory limit (512 MB
// under the sanitizers, which double what the decoder holds) then tells a
// decoder that holds more than its share of bytes a pixel.
constexpr long long kFuzzPixelBudget = kPhotoPixelBudget / 10;

using WholePhotoDecoder = bool (*)(const std::uint8_t*, std::size_t, const OPhotoDecodeRequest&, OBitmap*, OPhotoInfo*,
                                   std::string*);

inline void FuzzWholePhotoDecoder(WholePhotoDecoder decode, const char* format, const std::uint8_t* data,
                                  std::size_t size) {
  for (const OPhotoDecodeRequest& request :
       {OPhotoDecodeRequest{kPhotoSideLimit, kPhotoScaledSide, false, kFuzzPixelBudget},
        OPhotoDecodeRequest{0, 0, true, kFuzzPixelBudget}}) {
    OBitmap picture;
    OPhotoInfo info;
    info.format = format;
    std::string error;
    if (decode(data, size, request, &picture, &info, &error) && picture.HasPixels())
      (void)picture.PixelAt(picture.Width() - 1, picture.Height() - 1);
  }
}
