// Feeds arbitrary bytes to the WebP decoder (stills and animations).
#include "tests/fuzz/whole_photo_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWholePhotoDecoder(DecodeWebp, "WebP", data, size);
  return 0;
}
