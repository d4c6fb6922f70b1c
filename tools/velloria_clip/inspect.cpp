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

// One image as Walk read it: what the reader noted about it, and its pixels, which may be absent.
struct ImageEntry {
  OClipImageInfo info;
  OBitmap bitmap;
};

// What a walk of a clip file found.
struct ClipContents {
  int sequenceCount = 0;
  std::vector<ImageEntry> images;
  std::vector<std::vector<std::vector<int>>> sequences;
  bool complete = false;  // false: the file is damaged after its header
  std::string why;        // where a damaged file ends
};

// Walks the file as the clip reader does, keeping what it finds; false when
// not even the header reads (`why` says why).
bool Walk(const std::string& path, ClipContents* clip) {
  OClipByteReader in;
  OClipHeader header;
  const char* reason = "";
  std::string& why = clip->why;
  if (!in.Open(path, &reason) || !ReadClipHeader(in, &header, &reason)) return why = reason, false;
  clip->sequenceCount = header.sequenceCount;
  const int count = header.imageCount;
  std::vector<ImageEntry>* images = &clip->images;
  images->resize(count > 0 ? count : 0);
  for (std::size_t i = 0; i < images->size(); ++i) {
    if (!ReadClipImage(in, &(*images)[i].bitmap, &(*images)[i].info, &reason)) {
      images->resize(i);
      return why = reason, true;
    }
  }
  for (int s = 0; s < clip->sequenceCount; ++s) {
    int frames;
    if (!in.Int(&frames)) return why = "short sequence header", true;
    if (frames < 0) return why = "a sequence with a negative frame count", true;
    clip->sequences.emplace_back();
    for (int f = 0; f < frames; ++f) {
      std::vector<int> record(7);
      for (int& v : record)
        if (!in.Int(&v)) return why = "short frame record", true;
      clip->sequences.back().push_back(record);
    }
  }
  clip->complete = true;
  return true;
}

// The clip at `path` walked; false, said on stderr, when its header does
// not read.
bool ReadContents(const std::string& path, ClipContents* clip) {
  if (Walk(path, clip)) return true;
  std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), clip->why.c_str());
  return false;
}

// Says where a damaged file ended: true when it did not.
bool SayIfDamaged(const std::string& path, const ClipContents& clip) {
  if (!clip.complete) std::fprintf(stderr, "velloria-clip: %s: %s\n", path.c_str(), clip.why.c_str());
  return clip.complete;
}

// Why a JPEG image gives no picture ("" when it does): a payload that does
// not decipher is most often a clip made with another key.
std::string Unreadable(const OClipImageInfo& e) {
  // Only JPEG kinds are judged here; raw images always give "".
  if (!IsJpegKind(e.kind)) return "";
  // Deciphering is tested before decoding, so the message names the earlier cause.
  if (!e.deciphers) return "does not decipher (made with another key? see VELLORIA_CLIP_KEY)";
  if (!e.decodes) return "deciphers but does not decode";
  return "";
}

}  // namespace

int InfoCommand(const std::string& path) {
  ClipContents clip;
  if (!ReadContents(path, &clip)) return 1;
  const std::vector<ImageEntry>& images = clip.images;
  std::printf("%s: %zu image(s), %d sequence(s)\n", path.c_str(), images.size(), clip.sequenceCount);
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
  for (std::size_t s = 0; s < clip.sequences.size(); ++s) {
    std::printf("  sequence %zu: %zu frame(s)\n", s, clip.sequences[s].size());
    for (const auto& r : clip.sequences[s])
      std::printf("    at (%d, %d) image %d key %s%06X command %d (%d, %d)\n", r[0], r[1], r[2], r[3] < 0 ? "-" : "0x",
                  r[3] < 0 ? -r[3] : r[3], r[4], r[5], r[6]);
  }
  return SayIfDamaged(path, clip) && unreadable == 0 ? 0 : 1;
}

int ExtractCommand(const std::string& path, const std::string& dir) {
  ClipContents clip;
  if (!ReadContents(path, &clip)) return 1;
  const std::vector<ImageEntry>& images = clip.images;
  if (!platform::MakeDirectories(dir)) {
    std::fprintf(stderr, "velloria-clip: cannot create %s\n", dir.c_str());
    return 1;
  }
  int failures = 0;
  // Only what was written is named; an image that gives no picture is told
  // and leaves no file (a white stand-in would pass for the picture).
  auto writeOut = [&](const std::string& name, const std::function<bool(const std::string&, std::string*)>& save) {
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
      writeOut(stem + ".png", [&](const std::string& name, std::string* error) {
        return SavePngWithMask(images[i].bitmap, name, error);
      });
    }
    const std::vector<std::uint8_t>& jpeg = images[i].info.jpeg;
    if (!jpeg.empty())
      writeOut(stem + ".jpg", [&](const std::string& name, std::string* error) {
        return platform::WriteFileReplacing(name, std::string(jpeg.begin(), jpeg.end()), error);
      });
  }
  return SayIfDamaged(path, clip) && failures == 0 ? 0 : 1;
}
