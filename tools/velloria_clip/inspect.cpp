// info and extract: what a clip file holds.
#include <cstdio>
#include <cstring>
#include <functional>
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
bool Walk(const std::string& path, bool* headerRead, int* sequenceCount, std::vector<ImageEntry>* images,
          std::vector<std::vector<std::vector<int>>>* sequences, std::string* why) {
  OClipByteReader in;
  OClipHeader header;
  const char* reason = "";
  if (!in.Open(path, &reason) || !ReadClipHeader(in, &header, &reason)) return *why = reason, false;
  *headerRead = true;
  *sequenceCount = header.sequenceCount;
  const int count = header.imageCount;
  images->resize(count > 0 ? count : 0);
  for (std::size_t i = 0; i < images->size(); ++i) {
    if (!ReadClipImage(in, &(*images)[i].bitmap, &(*images)[i].info, &reason)) {
      images->resize(i);
      return *why = reason, false;
    }
  }
  for (int s = 0; s < *sequenceCount; ++s) {
    int frames;
    if (!in.Int(&frames)) return *why = "short sequence header", false;
    if (frames < 0) return *why = "a sequence with a negative frame count", false;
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

// Why a JPEG image gives no picture ("" when it does): a payload that does
// not decipher is most often a clip made with another key.
std::string Unreadable(const OClipImageInfo& e) {
  if (!IsJpegKind(e.kind)) return "";
  if (!e.deciphers) return "does not decipher (made with another key? see VELLORIA_CLIP_KEY)";
  if (!e.decodes) return "deciphers but does not decode";
  return "";
}

}  // namespace

int InfoCommand(const std::string& path) {
  int sequenceCount = 0;
  std::vector<ImageEntry> images;
  std::vector<std::vector<std::vector<int>>> sequences;
  std::string why;
  bool headerRead = false;
  const bool complete = Walk(path, &headerRead, &sequenceCount, &images, &sequences, &why);
  if (!headerRead) {
    std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  std::printf("%s: %zu image(s), %d sequence(s)\n", path.c_str(), images.size(), sequenceCount);
  int unreadable = 0;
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
    if (const std::string problem = Unreadable(e); !problem.empty()) {
      std::fprintf(stderr, "velloria-clip: %s: image %zu %s\n", path.c_str(), i, problem.c_str());
      ++unreadable;
    }
  }
  for (std::size_t s = 0; s < sequences.size(); ++s) {
    std::printf("  sequence %zu: %zu frame(s)\n", s, sequences[s].size());
    for (const auto& r : sequences[s])
      std::printf("    at (%d, %d) image %d key %s%06X command %d (%d, %d)\n", r[0], r[1], r[2], r[3] < 0 ? "-" : "0x",
                  r[3] < 0 ? -r[3] : r[3], r[4], r[5], r[6]);
  }
  if (!complete) std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), why.c_str());
  return complete && unreadable == 0 ? 0 : 1;
}

int ExtractCommand(const std::string& path, const std::string& dir) {
  int sequenceCount = 0;
  std::vector<ImageEntry> images;
  std::vector<std::vector<std::vector<int>>> sequences;
  std::string why;
  bool headerRead = false;
  const bool complete = Walk(path, &headerRead, &sequenceCount, &images, &sequences, &why);
  if (!headerRead) {
    std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), why.c_str());
    return 1;
  }
  if (!platform::MakeDirectories(dir)) {
    std::fprintf(stderr, "velloria-clip: cannot create %s\n", dir.c_str());
    return 1;
  }
  int failures = 0;
  // Only what was written is named; an image that gives no picture is told
  // and leaves no file (a white stand-in would pass for the picture).
  auto write = [&](const std::string& name, const std::function<bool(const std::string&, std::string*)>& save) {
    std::string error;
    if (save(name, &error)) {
      std::printf("%s\n", name.c_str());
      return;
    }
    std::fprintf(stderr, "velloria-clip: cannot write %s: %s\n", name.c_str(), error.c_str());
    ++failures;
  };
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::string stem = dir + "/image-" + std::to_string(i);
    if (const std::string problem = Unreadable(images[i].info); !problem.empty()) {
      std::fprintf(stderr, "velloria-clip: %s: image %zu %s\n", path.c_str(), i, problem.c_str());
      ++failures;
    } else if (images[i].bitmap.HasPixels()) {
      write(stem + ".png", [&](const std::string& name, std::string* error) {
        return SavePngWithMask(images[i].bitmap, name, error);
      });
    }
    const std::vector<std::uint8_t>& jpeg = images[i].info.jpeg;
    if (!jpeg.empty())
      write(stem + ".jpg", [&](const std::string& name, std::string* error) {
        return platform::WriteFileReplacing(name, std::string(jpeg.begin(), jpeg.end()), error);
      });
  }
  if (!complete) std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), why.c_str());
  return complete && failures == 0 ? 0 : 1;
}
