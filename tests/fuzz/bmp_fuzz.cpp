// Feeds arbitrary bytes to the preview's bitmap reader as a file, read at
// full size and averaged down.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "loader/picture.h"
#include "tests/fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = FuzzScratchPath("input.bmp");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (const int largest : {1024, 7}) {
    LoaderPicture picture;
    if (LoadBmp(path, &picture, largest) &&
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 3)
      __builtin_trap();
  }
  return 0;
}
