// photo_decode PHOTO [--whole]: reads one photo as the renderer's reader
// does (fitted for sketching; --whole: at full size, as the tools read it)
// and prints the time it took. bench/photo_formats.sh runs it under
// /usr/bin/time for the peak memory, over one photo in each format.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/photo.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(argc < 2 ? stderr : stdout, "usage: photo_decode PHOTO [--whole]\n");
    return argc < 2 ? 2 : 0;
  }
  const bool whole = argc > 2 && std::strcmp(argv[2], "--whole") == 0;
  const auto start = std::chrono::steady_clock::now();
  OBitmap picture;
  OPhotoInfo info;
  std::string error;
  if (!ReadPhoto(argv[1], OPhotoRequest{!whole, false}, &picture, &info, &error)) {
    std::fprintf(stderr, "photo_decode: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %dx%d -> %dx%d in %.1f ms\n", info.format, info.storedWidth, info.storedHeight, picture.Width(),
              picture.Height(), ms);
  return 0;
}
