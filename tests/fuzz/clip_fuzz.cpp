// Feeds arbitrary bytes to the clip reader as a file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/velloria-clip-fuzz-" + std::to_string(getpid()) + ".clp";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  OClip clip;
  clip.Load(path.c_str());
  // Whatever loaded must be drawable and animatable.
  OBitmap target(64, 64);
  for (OBitmap* frame : clip.frames) target.Draw(frame, 0, 0);
  for (int i = 0; i < 4; ++i) clip.Animate(100);
  return 0;
}
