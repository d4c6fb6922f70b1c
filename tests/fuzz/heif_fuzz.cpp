// Feeds arbitrary bytes to the HEIF decoder (HEIC and AVIF).
#include "tests/fuzz/whole_photo_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWholePhotoDecoder(DecodeHeif, "HEIC", data, size);
  return 0;
}
