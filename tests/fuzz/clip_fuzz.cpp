// Feeds the clip reader arbitrary files, and clips whose payloads are
// arbitrary JPEG streams: an input that starts with "J" is taken as width,
// height and mask flag bytes and a JPEG stream, which is enciphered into a
// clip (a mutated payload would otherwise never decipher).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/clip.h"
#include "framework/clip_writer.h"
#include "tests/fuzz/scratch.h"

namespace {

std::string ClipOfJpeg(const std::uint8_t* data, std::size_t size) {
  const int width = data[1] + 1, height = data[2] + 1;
  OBitmap mask(width, height);
  mask.EnsureMask();
  OClipWriter writer;
  writer.AddJpegImage(std::vector<std::uint8_t>(data + 4, data + size), width, height, data[3] & 1 ? &mask : nullptr);
  writer.AddSequence({OClipFrameRecord{}, OClipFrameRecord{3, 4, 0, 0x123456, 0, 0, 0}});
  return writer.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = FuzzScratchPath("input.clp");
  const std::string bytes =
      size >= 4 && data[0] == 'J' ? ClipOfJpeg(data, size) : std::string(reinterpret_cast<const char*>(data), size);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  OClip clip;
  clip.Load(path.c_str());
  // Whatever loaded must be drawable and animatable.
  OBitmap target(64, 64);
  for (OBitmap* frame : clip.frames) target.Draw(frame, 0, 0);
  for (int i = 0; i < 4; ++i) clip.Animate(100);
  return 0;
}
