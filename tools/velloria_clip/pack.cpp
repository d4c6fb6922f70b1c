// pack, photos and manifest: clip files from pictures.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "framework/clip_writer.h"
#include "platform/files.h"
#include "tools/common/image_io.h"
#include "tools/velloria_clip/commands.h"

namespace {

constexpr int kJpegQuality = 92;

// Adds one photo as an enciphered JPEG image; a JPEG that needs neither
// turning upright nor scaling is stored byte for byte.
bool AddPhoto(OClipWriter& writer, const std::string& path, std::string* error, int* width, int* height) {
  OBitmap picture;
  OPhotoInfo info;
  if (!LoadPicture(path, OPhotoRequest(), &picture, error, &info)) return false;
  *width = picture.Width();
  *height = picture.Height();
  std::string bytes;
  if (info.jpeg && info.orientation == 1 && info.storedWidth == *width && info.storedHeight == *height &&
      platform::ReadWholeFile(path, &bytes)) {
    writer.AddJpegImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), *width, *height);
    return true;
  }
  std::vector<std::uint8_t> jpeg;
  EncodeJpeg(picture, kJpegQuality, &jpeg);
  writer.AddJpegImage(jpeg, *width, *height);
  return true;
}

std::string Folder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

int PackCommand(const std::string& out, const std::vector<std::string>& photos) {
  OClipWriter writer;
  for (const std::string& photo : photos) {
    std::string error;
    int w, h;
    if (!AddPhoto(writer, photo, &error, &w, &h)) {
      std::fprintf(stderr, "velloria-clip: %s: %s\n", photo.c_str(), error.c_str());
      return 1;
    }
  }
  if (!writer.Save(out)) {
    std::fprintf(stderr, "velloria-clip: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

int PhotosCommand(const std::string& inDir, const std::string& outDir) {
  std::vector<std::string> names;
  for (const char* ext : {".jpg", ".jpeg", ".png"})
    for (const std::string& n : platform::ListFilesWithExtension(inDir, ext)) names.push_back(n);
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    std::fprintf(stderr, "velloria-clip: no JPEG or PNG photos in %s\n", inDir.c_str());
    return 1;
  }
  if (!platform::MakeDirectories(outDir)) {
    std::fprintf(stderr, "velloria-clip: cannot create %s\n", outDir.c_str());
    return 1;
  }
  int failures = 0, index = 0;
  for (const std::string& name : names) {
    ++index;
    const std::string stem = name.substr(0, name.find_last_of('.'));
    const std::string target = outDir + "/" + stem + ".clp";
    OClipWriter writer;
    std::string error;
    int w = 0, h = 0;
    if (!AddPhoto(writer, inDir + "/" + name, &error, &w, &h) || !writer.Save(target)) {
      if (error.empty()) error = "cannot write " + target;
      std::fprintf(stderr, "[%d/%zu] %s: %s\n", index, names.size(), name.c_str(), error.c_str());
      ++failures;
      continue;
    }
    std::printf("[%d/%zu] %s -> %s (%dx%d)\n", index, names.size(), name.c_str(), target.c_str(), w, h);
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}

int ManifestCommand(const std::string& manifest, const std::string& out) {
  std::ifstream in(manifest);
  if (!in) {
    std::fprintf(stderr, "velloria-clip: cannot read %s\n", manifest.c_str());
    return 1;
  }
  const std::string base = Folder(manifest);
  OClipWriter writer;
  std::vector<OClipFrameRecord> sequence;
  bool inSequence = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    auto fail = [&](const std::string& why) {
      std::fprintf(stderr, "velloria-clip: %s:%d: %s\n", manifest.c_str(), number, why.c_str());
      return 1;
    };
    if (word == "image") {
      std::string kind, path, option;
      if (!(words >> kind >> path)) return fail("image needs a kind and a picture");
      words >> option;
      const bool withMask = option == "mask";
      OBitmap picture;
      std::string error;
      const std::string full = path[0] == '/' ? path : base + "/" + path;
      if (!LoadPicture(full, kWholePicture, &picture, &error)) return fail(path + ": " + error);
      if (withMask) picture.EnsureMask();
      if (kind == "raw") {
        writer.AddRawImage(picture, withMask);
      } else if (kind == "jpeg") {
        std::vector<std::uint8_t> jpeg;
        EncodeJpeg(picture, kJpegQuality, &jpeg);
        writer.AddJpegImage(jpeg, picture.Width(), picture.Height(), withMask ? &picture : nullptr);
      } else {
        return fail("unknown image kind " + kind + " (raw or jpeg)");
      }
    } else if (word == "sequence") {
      if (inSequence) writer.AddSequence(sequence);
      sequence.clear();
      inSequence = true;
    } else if (word == "frame") {
      if (!inSequence) return fail("frame before any sequence");
      OClipFrameRecord f;
      std::string key;
      if (!(words >> f.x >> f.y >> f.image)) return fail("frame needs X Y IMAGE");
      if (f.image < 0 || f.image >= writer.ImageCount()) return fail("frame names an image not listed before it");
      if (words >> key) f.colorKey = static_cast<int>(std::stol(key, nullptr, 0));
      words >> f.command >> f.argument1 >> f.argument2;
      sequence.push_back(f);
    } else {
      return fail("unknown statement " + word);
    }
  }
  if (inSequence) writer.AddSequence(sequence);
  if (!writer.Save(out)) {
    std::fprintf(stderr, "velloria-clip: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
