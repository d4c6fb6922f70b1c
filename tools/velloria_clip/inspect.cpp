// info and extract: what a clip file holds.
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/clip_reader.h"
#include "platform/files.h"
#include "tools/common/image_io.h"
#include "tools/velloria_clip/commands.h"

namespace {

struct ImageEntry {
  OClipImageInfo info;
  OBitmap bitmap;
};

// Walks the file as the clip reader does, keeping what it finds; `why`
// tells where a damaged file ends.
bool Walk(const std::string& path, int* sequenceCount, std::vector<ImageEntry>* images,
          std::vector<std::vector<std::vector<int>>>* sequences, std::string* why) {
  OClipByteReader in;
  OClipHeader header;
  const char* reason = "";
  if (!in.Open(path, &reason) || !ReadClipHeader(in, &header, &reason)) return *why = reason, false;
  *sequenceCount = header.sequenceCount;
  const int count = header.imageCount;
  images->resize(count > 0 ? count : 0);
  for (ImageEntry& e : *images) {
    if (!ReadClipImage(in, &e.bitmap, &e.info, &reason)) return *why = reason, false;
  }
  for (int s = 0; s < *sequenceCount; ++s) {
    int frames;
    if (!in.Int(&frames)) return *why = "short sequence header", false;
    sequences->emplace_back();
    for (int f = 0; f < frames; ++f) {
      std::vector<int> record(7);
      for (int& v : record)
        if (!in.Int(&v)) return *why = "short frame record", false;
      sequences->back().push_back(record);
    }
  }
  return true;
}

}  // namespace

int InfoCommand(const std::string& path) {
  int sequenceCount = 0;
  std::vector<ImageEntry> images;
  std::vector<std::vector<std::vector<int>>> sequences;
  std::string why;
  const bool complete = Walk(path, &sequenceCount, &images, &sequences, &why);
  std::printf("%s: %zu image(s), %d sequence(s)\n", path.c_str(), images.size(), sequenceCount);
  for (std::size_t i = 0; i < images.size(); ++i) {
    const OClipImageInfo& e = images[i].info;
    const OBitmap& bitmap = images[i].bitmap;
    std::printf("  image %zu: %dx%d kind %d", i, e.width, e.height, e.kind);
    if (IsJpegKind(e.kind))
      std::printf(", JPEG %d bytes stored as %d, %s, %s", e.plainLength, e.storedLength,
                  e.deciphers ? "deciphers" : "does NOT decipher", e.decodes ? "decodes" : "does NOT decode");
    if (e.decodes && (bitmap.Width() != e.width || bitmap.Height() != e.height))
      std::printf(" (decoded %dx%d)", bitmap.Width(), bitmap.Height());
    if (HasMaskKind(e.kind)) std::printf(", masked");
    std::printf("\n");
  }
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    std::printf("  sequence %zu: %zu frame(s)\n", s, sequences[s].size());
    for (const auto& r : sequences[s])
      std::printf("    at (%d, %d) image %d key %s%06X command %d (%d, %d)\n", r[0], r[1], r[2], r[3] < 0 ? "-" : "0x",
                  r[3] < 0 ? -r[3] : r[3], r[4], r[5], r[6]);
  }
  if (!complete) {
    std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  return 0;
}

int ExtractCommand(const std::string& path, const std::string& dir) {
  int sequenceCount = 0;
  std::vector<ImageEntry> images;
  std::vector<std::vector<std::vector<int>>> sequences;
  std::string why;
  const bool complete = Walk(path, &sequenceCount, &images, &sequences, &why);
  if (!platform::MakeDirectories(dir)) {
    std::fprintf(stderr, "velloria-clip: cannot create %s\n", dir.c_str());
    return 1;
  }
  int failures = 0;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::string stem = dir + "/image-" + std::to_string(i);
    if (images[i].bitmap.HasPixels() && !SavePngWithMask(images[i].bitmap, stem + ".png")) ++failures;
    const std::vector<std::uint8_t>& jpeg = images[i].info.jpeg;
    if (!jpeg.empty() && !platform::WriteFileReplacing(stem + ".jpg", std::string(jpeg.begin(), jpeg.end())))
      ++failures;
    std::printf("%s.png\n", stem.c_str());
  }
  if (!complete) std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), why.c_str());
  if (failures) std::fprintf(stderr, "velloria-clip: %d file(s) could not be written in %s\n", failures, dir.c_str());
  return complete && failures == 0 ? 0 : 1;
}
