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

// Reads a clip file's bytes strictly in order; every read fails once the
// bytes run out. Integers are 32-bit signed little-endian.
class OClipByteReader {
 public:
  explicit OClipByteReader(const std::string& bytes) : b_(bytes) {}
  std::size_t Left() const { return b_.size() - p_; }
  bool Int(int* v);
  const std::uint8_t* Take(std::size_t n);

 private:
  const std::string& b_;
  std::size_t p_ = 0;
};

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
  std::vector<std::uint8_t> jpeg;        // the deciphered stream, when it deciphers
  bool deciphers = false, decodes = false;
};

// Reads the next image into `bitmap` (white at its recorded size when its
// payload does not decode); false on a damaged file, `why` then saying where.
bool ReadClipImage(OClipByteReader& in, OBitmap* bitmap, OClipImageInfo* info, const char** why);

// Fills an empty, reset clip from the file; false on any fault of the file.
bool ReadClipFile(const char* path, OClip* clip);
