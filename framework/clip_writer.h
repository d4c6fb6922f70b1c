// Writing clip files: what the packer and the picture generators produce.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/bitmap.h"

struct OClipFrameRecord {
  int x = 0, y = 0;
  int image = 0;
  int colorKey = -1;  // -1: the top-left pixel's colour
  int command = 0, argument1 = 0, argument2 = 0;
};

class OClipWriter {
 public:
  // Raw pixels (kind 0), or with the bitmap's mask (kind 4).
  void AddRawImage(const OBitmap& bitmap, bool withMask);
  // A JPEG stream enciphered under the clip key (kind 10), or kind 26 with
  // the bitmap's mask; width and height are the decoded picture's.
  void AddJpegImage(const std::vector<std::uint8_t>& jpeg, int width, int height, const OBitmap* mask = nullptr);
  void AddSequence(const std::vector<OClipFrameRecord>& frames) { sequences_.push_back(frames); }
  int ImageCount() const { return imageCount_; }
  // The whole file as bytes.
  std::string Bytes() const;
  // Writes the file (platform::WriteFileReplacing); `error` says why not.
  bool Save(const std::string& path, std::string* error = nullptr) const;

 private:
  void AppendMask(const OBitmap& bitmap);
  std::string images_;
  int imageCount_ = 0;
  std::vector<std::vector<OClipFrameRecord>> sequences_;
};
