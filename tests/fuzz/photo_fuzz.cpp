// Feeds arbitrary bytes to the photo reader: as a file, fitted for
// sketching as the renderer reads photos, and from memory at full size
// with the alpha kept, as the tools read pictures.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/photo.h"
#include "tests/fuzz/scratch.h"

namespace {

void Touch(const OBitmap& picture) {
  if (picture.HasPixels() && picture.Width() > 0 && picture.Height() > 0)
    (void)picture.PixelAt(picture.Width() - 1, picture.Height() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = FuzzScratchPath("input.jpg");
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    OBitmap fitted;
    std::string error;
    if (ReadPhoto(path, OPhotoRequest(), &fitted, nullptr, &error)) Touch(fitted);
  }
  OBitmap whole;
  std::string error;
  if (DecodePhoto(data, size, OPhotoRequest{false, true}, &whole, nullptr, &error)) Touch(whole);
  return 0;
}
