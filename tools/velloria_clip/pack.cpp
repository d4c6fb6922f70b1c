// pack, photos and manifest: clip files from pictures.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <fstream>
#include <sstream>

#include "framework/clip_writer.h"
#include "framework/printable_name.h"
#include "platform/files.h"
#include "platform/input_file.h"
#include "tools/common/image_io.h"
#include "tools/velloria_clip/commands.h"

namespace {

// Used wherever a picture is encoded anew, for photos and for the manifest's jpeg images.
constexpr int kJpegQuality = 92;

// Adds one photo as an enciphered JPEG image; a JPEG that needs neither
// turning upright nor scaling is stored byte for byte. The file is read
// once: the bytes stored are the bytes decoded.
bool AddPhoto(OClipWriter& writer, const std::string& path, std::string* error, int* width, int* height) {
  std::string bytes;
  const char* why = nullptr;
  if (!platform::ReadRegularFile(path, kLargestPictureFile, &bytes, &why)) {
    *error = why;
    return false;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  OBitmap picture;
  OPhotoInfo info;
  // Decides both which reader runs and whether the bytes at hand may be stored as they are.
  const bool photo = LooksLikePhoto(data, bytes.size());
  // Anything else is read as a clip (or refused) by the tools' reader.
  if (photo ? !DecodePhoto(data, bytes.size(), OPhotoRequest(), &picture, &info, error)
            : !LoadPicture(path, OPhotoRequest(), &picture, error, &info))
    return false;
  *width = picture.Width();
  *height = picture.Height();
  // Orientation 1 means upright, and equal sizes mean nothing was scaled. A 4000x3000 JPEG decoded
  // to 640x480 fails the size test and is encoded again below, so the stored stream always has the
  // recorded width and height.
  if (photo && info.jpeg && info.orientation == 1 && info.storedWidth == *width && info.storedHeight == *height) {
    writer.AddJpegImage(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), *width, *height);
    return true;
  }
  // Reached by PNGs, by pictures taken from clips, and by JPEGs that were turned or scaled.
  std::vector<std::uint8_t> jpeg;
  EncodeJpeg(picture, kJpegQuality, &jpeg);
  writer.AddJpegImage(jpeg, *width, *height);
  return true;
}

// The clip name of each photo (a path below the photo folder): its path
// without the extension, folders joined by "_", or, where another photo
// shares that (holiday.jpg and holiday.PNG), its whole path, so that no
// clip is written over another. Names are compared without regard to case,
// as the renderer lists clips. False, naming both, when two photos would
// still meet.
bool ClipNames(const std::vector<std::string>& photos, std::vector<std::string>* stems, std::string* error) {
  auto flat = [](std::string s) {
    std::replace(s.begin(), s.end(), '/', '_');
    return s;
  };
  auto stemOf = [&](const std::string& name) {
    // A dot counts as the start of an extension only after the last slash: "trip.2/photo" has none
    // and becomes "trip.2_photo", while "trip/a.jpg" becomes "trip_a".
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    return flat(dot == std::string::npos || (slash != std::string::npos && dot < slash) ? name : name.substr(0, dot));
  };
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // All stems are counted before any name is chosen, so that every photo of a clashing group gets
  // its whole path, the first one included: holiday.jpg and holiday.PNG both count under "holiday"
  // and keep their extensions.
  std::map<std::string, int> stemCount;
  for (const std::string& name : photos) ++stemCount[lower(stemOf(name))];
  std::map<std::string, std::string> taken;
  stems->clear();
  for (const std::string& name : photos) {
    const std::string stem = stemCount[lower(stemOf(name))] > 1 ? flat(name) : stemOf(name);
    auto [at, fresh] = taken.emplace(stem, name);
    if (!fresh)
      return *error = PrintableName(at->second) + " and " + PrintableName(name) + " would both become " +
                      PrintableName(stem) + ".clp",
             false;
    stems->push_back(stem);
  }
  return true;
}

// A whole word as a 32-bit integer: decimal, or hexadecimal after 0x.
bool ParseNumber(const std::string& word, int* out) {
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // fail.
  errno = 0;
  char* end = nullptr;
  // The index of the first character after an optional sign, so that "-0x10" is also seen as
  // hexadecimal.
  const std::size_t digits = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  // The base is given outright instead of left to strtoll, which would read a leading zero as
  // octal: "010" is 10 here, not 8. The 0x20 bit makes X and x alike.
  const bool hex = word.size() > digits + 1 && word[digits] == '0' && (word[digits + 1] | 0x20) == 'x';
  const long long v = std::strtoll(word.c_str(), &end, hex ? 16 : 10);
  // An unread tail refuses "12a" and a bare "0x"; the empty word needs its own test because it
  // leaves no tail. The range test refuses 0xFFFFFFFF, which is 4294967295 and above INT_MAX.
  if (word.empty() || *end || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// "lists/a.txt" gives "lists" and "a.txt" gives ".". For "/a.txt" the result is empty, which still
// works because the caller adds a "/" before the picture's path.
std::string Folder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// All or nothing: the first photo that fails ends the command before Save, so no clip is written
// with some photos left out.
int PackCommand(const std::string& out, const std::vector<std::string>& photos) {
  OClipWriter writer;
  for (const std::string& photo : photos) {
    std::string error;
    int w, h;
    if (!AddPhoto(writer, photo, &error, &w, &h)) {
      std::fprintf(stderr, "velloria-clip: %s: %s\n", PrintableName(photo).c_str(), error.c_str());
      return 1;
    }
  }
  if (std::string error; !writer.Save(out, &error)) {
    std::fprintf(stderr, "velloria-clip: cannot write %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

int PhotosCommand(const std::string& inDir, const std::string& outDir) {
  // The photos below the folder, subfolders included, as the renderer's
  // photo folder finds them; named by their paths below it.
  const platform::PathKind kind = platform::KindOfPath(inDir);
  if (kind != platform::PathKind::Folder) {
    std::fprintf(stderr, "velloria-clip: %s: %s\n", PrintableName(inDir).c_str(),
                 kind == platform::PathKind::Missing ? "no such folder" : "not a folder");
    return 1;
  }
  std::vector<std::string> names;
  for (const std::string& path : platform::ListFilesRecursively(inDir, kPhotoExtensions))
    names.push_back(path.substr(inDir.size() + 1));
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    std::fprintf(stderr, "velloria-clip: no photos (%s) in %s\n", kPhotoFormatNames, PrintableName(inDir).c_str());
    return 1;
  }
  if (!platform::MakeDirectories(outDir)) {
    std::fprintf(stderr, "velloria-clip: cannot create %s\n", PrintableName(outDir).c_str());
    return 1;
  }
  std::vector<std::string> stems;
  std::string clash;
  if (!ClipNames(names, &stems, &clash)) {
    std::fprintf(stderr, "velloria-clip: %s\n", clash.c_str());
    return 1;
  }
  int failures = 0, index = 0;
  for (const std::string& name : names) {
    const std::string target = outDir + "/" + stems[index++] + ".clp";
    OClipWriter writer;
    std::string error;
    int w = 0, h = 0;
    std::string saveError;
    if (!AddPhoto(writer, inDir + "/" + name, &error, &w, &h) || !writer.Save(target, &saveError)) {
      if (error.empty()) error = "cannot write " + PrintableName(target) + ": " + saveError;
      std::fprintf(stderr, "[%d/%zu] %s: %s\n", index, names.size(), PrintableName(name).c_str(), error.c_str());
      ++failures;
      continue;
    }
    std::printf("[%d/%zu] %s -> %s (%dx%d)\n", index, names.size(), PrintableName(name).c_str(),
                PrintableName(target).c_str(), w, h);
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}

namespace {

// A manifest's image statement, the words after "image": the picture
// added to the clip; empty, or why it is not.
std::string AddImage(std::istringstream& words, const std::string& base, OClipWriter* writer) {
  std::string kind, path, option;
  if (!(words >> kind >> path)) return "image needs a kind and a picture";
  words >> option;
  const bool withMask = option == "mask";
  if (!option.empty() && !withMask) return "unknown image option " + option + " (only mask)";
  if (words >> option) return "image takes KIND PICTURE [mask], not " + option;
  OBitmap picture;
  std::string error;
  const std::string full = path[0] == '/' ? path : base + "/" + path;
  if (!LoadPicture(full, kWholePicture, &picture, &error)) return path + ": " + error;
  if (withMask) picture.EnsureMask();
  if (kind == "raw") {
    writer->AddRawImage(picture, withMask);
  } else if (kind == "jpeg") {
    std::vector<std::uint8_t> jpeg;
    EncodeJpeg(picture, kJpegQuality, &jpeg);
    writer->AddJpegImage(jpeg, picture.Width(), picture.Height(), withMask ? &picture : nullptr);
  } else {
    return "unknown image kind " + kind + " (raw or jpeg)";
  }
  return "";
}

// A manifest's frame statement, the words after "frame", of a clip of
// `imageCount` images so far: empty, or why it is wrong.
std::string ReadFrame(std::istringstream& words, int imageCount, OClipFrameRecord* f) {
  int* fields[] = {&f->x, &f->y, &f->image, &f->colorKey, &f->command, &f->argument1, &f->argument2};
  const char* names[] = {"X", "Y", "IMAGE", "KEY", "COMMAND", "ARG1", "ARG2"};
  int given = 0;
  for (std::string field; words >> field; ++given) {
    if (given == 7) return "frame takes at most X Y IMAGE KEY COMMAND ARG1 ARG2, not " + field;
    if (!ParseNumber(field, fields[given])) return std::string(names[given]) + " is not a number: " + field;
  }
  if (given < 3) return "frame needs X Y IMAGE";
  if (f->image < 0 || f->image >= imageCount) return "frame names an image not listed before it";
  return "";
}

}  // namespace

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
      if (const std::string why = AddImage(words, base, &writer); !why.empty()) return fail(why);
    } else if (word == "sequence") {
      if (words >> word) return fail("sequence takes nothing, not " + word);
      if (inSequence) writer.AddSequence(sequence);
      sequence.clear();
      inSequence = true;
    } else if (word == "frame") {
      if (!inSequence) return fail("frame before any sequence");
      OClipFrameRecord f;
      if (const std::string why = ReadFrame(words, writer.ImageCount(), &f); !why.empty()) return fail(why);
      sequence.push_back(f);
    } else {
      return fail("unknown statement " + word);
    }
  }
  if (inSequence) writer.AddSequence(sequence);
  if (std::string error; !writer.Save(out, &error)) {
    std::fprintf(stderr, "velloria-clip: cannot write %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
