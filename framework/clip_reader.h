// Reading the clip file format into an OClip.
#pragma once

class OClip;

constexpr char kClipMagic[12] = {'r', 'e', 'n', 'd', 'a', 'x', 'i', 'l', ' ', 'c', 'l', 'p'};
constexpr int kClipMaxImages = 1000;
constexpr int kClipHeaderSize = 28;
constexpr int kClipFrameRecordSize = 28;

inline bool IsJpegKind(int kind) { return kind == 10 || kind == 26; }
inline bool HasMaskKind(int kind) { return kind == 4 || kind == 5 || kind == 6 || kind == 26; }

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_file.h"

// No clip is larger: the photos hold pictures of at most 640 pixels a side
// and the skins are smaller still. A larger file is refused unread.
constexpr std::uint64_t kClipFileLargest = 64ull << 20;
// A JPEG-kind image may cost at most this many pixels per byte of its
// payload, decoded or white: a solid colour at full size still takes over a
// byte per 300 pixels, so a few bytes cannot announce a huge picture.
constexpr std::uint64_t kClipPixelsPerPayloadByte = 1024;

// Reads a clip file's bytes strictly in order; every read fails once the
// bytes run out. Integers are 32-bit signed little-endian.
class OClipByteReader {
 public:
  // Opens a regular file of at most kClipFileLargest bytes.
  bool Open(const std::string& path, const char** why = nullptr) { return file_.Open(path, kClipFileLargest, why); }
  std::uint64_t Left() const { return file_.Left(); }
  bool Int(int* v);
  bool Read(void* out, std::size_t n) { return file_.Read(out, n); }
  bool Skip(std::uint64_t n);

 private:
  platform::InputFile file_;
};

struct OClipHeader {
  int imageCount = 0;  // 0 for a count of zero or less
  int sequenceCount = 0;
};

// Reads and checks the 28-byte header; false (with `why`) on a short
// header, a wrong magic or more than kClipMaxImages images.
bool ReadClipHeader(OClipByteReader& in, OClipHeader* header, const char** why);

// Whether a deciphered payload may be decoded: its length must be the one
// stored in front of it, and lie within the bytes actually deciphered (a
// damaged count byte can announce more than the payload holds).
inline bool PayloadUsable(int result, int plainLength, int storedLength) {
  return result > 0 && result <= storedLength && result == plainLength;
}

class OBitmap;

// What one image of a clip file held.
struct OClipImageInfo {
  int width = 0, height = 0, kind = 0;
  int plainLength = 0, storedLength = 0;  // JPEG kinds
  std::vector<std::uint8_t> jpeg;         // the deciphered stream, when it deciphers
  bool deciphers = false, decodes = false;
};

// Reads the next image into an empty `bitmap`; false on a damaged file, `why`
// then saying where. A JPEG payload that does not decode leaves the picture
// white at its recorded size, or empty when that size is beyond what the
// payload could hold (kClipPixelsPerPayloadByte).
bool ReadClipImage(OClipByteReader& in, OBitmap* bitmap, OClipImageInfo* info, const char** why);

// Fills an empty, reset clip from the file; false on any fault of the file.
bool ReadClipFile(const char* path, OClip* clip);
