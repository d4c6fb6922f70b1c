// info and extract: what a clip file holds.
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/cipher.h"
#include "framework/clip.h"
#include "framework/clip_reader.h"
#include "platform/files.h"
#include "tools/common/image_io.h"
#include "tools/velloria_clip/commands.h"

namespace {

struct ImageEntry {
  int width = 0, height = 0, kind = 0;
  int plainLength = 0, storedLength = 0;
  std::vector<std::uint8_t> plain;  // deciphered JPEG stream
  bool deciphers = false, decodes = false;
  OBitmap bitmap;
};

// Walks the file as the clip reader does, keeping what it finds; `why`
// tells where a damaged file ends.
bool Walk(const std::string& path, int* sequenceCount, std::vector<ImageEntry>* images,
          std::vector<std::vector<std::vector<int>>>* sequences, std::string* why) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) return *why = "cannot read the file", false;
  OClipByteReader in(bytes);
  const std::uint8_t* magic = in.Take(12);
  int count, reserved;
  if (!magic || !in.Int(&count) || !in.Int(sequenceCount) || !in.Int(&reserved) || !in.Int(&reserved))
    return *why = "short header", false;
  if (std::memcmp(magic, kClipMagic, 12) != 0) return *why = "not a clip file (bad magic)", false;
  if (count > kClipMaxImages) return *why = "more than 1000 images", false;
  images->resize(count > 0 ? count : 0);
  for (ImageEntry& e : *images) {
    if (!in.Int(&e.width) || !in.Int(&e.height) || !in.Int(&e.kind)) return *why = "short image header", false;
    if (e.width < 0 || e.height < 0) return *why = "negative image size", false;
    if (IsJpegKind(e.kind)) {
      if (!in.Int(&e.plainLength) || !in.Int(&e.storedLength) || e.storedLength < 0) return *why = "short payload header", false;
      const std::uint8_t* cipher = in.Take(static_cast<std::size_t>(e.storedLength));
      if (!cipher) return *why = "short payload", false;
      e.plain.resize(static_cast<std::size_t>(e.storedLength) + 10);
      int result = DecryptPayload(cipher, e.storedLength, e.plain.data(), static_cast<int>(e.plain.size()));
      e.deciphers = PayloadUsable(result, e.plainLength, e.storedLength);
      e.plain.resize(e.deciphers ? static_cast<std::size_t>(e.plainLength) : 0);
      e.decodes = e.deciphers && e.bitmap.LoadJpegFromMemory(e.plain.data(), e.plain.size());
      if (!e.decodes) e.bitmap.Create(e.width, e.height, -1);
    } else {
      const std::size_t raw = static_cast<std::size_t>(e.width) * e.height * 3;
      const std::uint8_t* pixels = in.Take(raw);
      if (!pixels) return *why = "short raw pixels", false;
      e.decodes = e.bitmap.Create(e.width, e.height, -1);
      for (int r = 0; e.decodes && r < e.height; ++r)
        std::memcpy(e.bitmap.Row(r), pixels + static_cast<std::size_t>(r) * e.width * 3, static_cast<std::size_t>(e.width) * 3);
    }
    if (HasMaskKind(e.kind)) {
      const int mw = e.bitmap.HasPixels() ? e.bitmap.Width() : 0, mh = e.bitmap.HasPixels() ? e.bitmap.Height() : 0;
      const std::uint8_t* mask = in.Take(static_cast<std::size_t>(mw) * mh);
      if (!mask) return *why = "short mask", false;
      if (mw > 0 && mh > 0) {
        std::uint8_t* m = e.bitmap.EnsureMask();
        for (int r = 0; r < mh; ++r) std::memcpy(m + static_cast<std::size_t>(mh - 1 - r) * mw, mask + static_cast<std::size_t>(r) * mw, mw);
      }
    }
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
    const ImageEntry& e = images[i];
    std::printf("  image %zu: %dx%d kind %d", i, e.width, e.height, e.kind);
    if (IsJpegKind(e.kind))
      std::printf(", JPEG %d bytes stored as %d, %s, %s", e.plainLength, e.storedLength,
                  e.deciphers ? "deciphers" : "does NOT decipher", e.decodes ? "decodes" : "does NOT decode");
    if (e.decodes && (e.bitmap.Width() != e.width || e.bitmap.Height() != e.height))
      std::printf(" (decoded %dx%d)", e.bitmap.Width(), e.bitmap.Height());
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
    if (!images[i].plain.empty() &&
        !platform::WriteFileReplacing(stem + ".jpg", std::string(images[i].plain.begin(), images[i].plain.end())))
      ++failures;
    std::printf("%s.png\n", stem.c_str());
  }
  if (!complete) std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), why.c_str());
  if (failures) std::fprintf(stderr, "velloria-clip: %d file(s) could not be written in %s\n", failures, dir.c_str());
  return complete && failures == 0 ? 0 : 1;
}
