// OBitmap: the one image type of both programs. 24-bit pixels stored
// bottom-up with 4-byte aligned rows and one spare row above the picture, so
// an inner loop may read 4 bytes at the last pixel of any row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// Program-wide text style that DrawText and TextExtent use.
struct TextStyle {
  // The bits of styleFlags.
  static constexpr int kBold = 1, kItalic = 2, kUnderline = 4;
  int textColor = 0x000000;
  int backColor = 0xFFFFFF;
  int styleFlags = 0;  // kBold | kItalic | kUnderline, any of them
  int pointSize = 10;
  char faceName[32] = "Arial";
};
extern TextStyle textStyle;

// The largest side of a picture the programs decode or create from a file
// other than a photo (photos are limited by their pixels: kPhotoPixelBudget).
constexpr int kLargestPictureSide = 16384;
// The widest and tallest a bitmap can be made (a photo scaled as it is read
// only needs its scaled size to fit).
constexpr int kLargestBitmapSide = 65536;
// The largest picture file (a photo) the programs read: 256 MiB,
// well above a photo of the 50-million-pixel budget, so that a huge or sparse
// file is refused by its size before anything is read.
constexpr unsigned long long kLargestPictureFile = 256ull << 20;

struct ORect {
  int left, top, right, bottom;
};

// Pixels shared by every OBitmap that holds them.
struct OImageStore {
  int shareCount = 0;  // additional holders; 0 with one owner
  std::uint8_t* pixels = nullptr;
  std::uint8_t* mask = nullptr;  // one byte per pixel, bottom-up; 0 opaque .. 255 transparent
  int width = 0, height = 0;
  int pitch = 0;  // bytes per pixel row
};

class OBitmap {
 public:
  OBitmap();
  OBitmap(int width, int height);
  // No copies: a copy would share the pixels unseen. Share and SharedCopy
  // say so where it is meant.
  OBitmap(const OBitmap&) = delete;
  OBitmap& operator=(const OBitmap&) = delete;
  // Takes the other's pixels and fields; the other is left empty.
  OBitmap(OBitmap&& other);
  virtual ~OBitmap();

  bool Create(int width, int height, int fillColor);
  void Fill(const ORect* rect = nullptr);
  OBitmap* SetColorKey(int color);
  void Draw(const OBitmap* source, int x, int y, const ORect* rect = nullptr);
  bool Share(const OBitmap* other);
  // A new bitmap on this one's pixels, with its offsets and colour key: a
  // change to the pixels of either shows in both.
  OBitmap* SharedCopy() const;
  std::uint8_t* Pixels();
  void DrawText(const char* text, int x, int y);
  bool TextExtent(const char* text, int* width, int* height);
  bool LoadJpeg(const char* path);
  bool LoadJpegFromMemory(const std::uint8_t* data, std::size_t size);

  // Convenience readers for the rest of the program.
  int Width() const { return image->width; }
  int Height() const { return image->height; }
  int Pitch() const { return image->pitch; }
  bool HasPixels() const { return image->pixels != nullptr; }
  // Picture row y (0 = top).
  std::uint8_t* Row(int y) const {
    return image->pixels + static_cast<std::ptrdiff_t>(image->height - 1 - y) * image->pitch;
  }
  // Gives the mask (allocating it, opaque) and returns it; rows bottom-up.
  std::uint8_t* EnsureMask();
  int PixelAt(int x, int y) const;  // 0xRRGGBB
  // The device surface: height + 1 rows from the spare row down.
  platform::PixelView DeviceView() const;
  // The picture rows only, row 0 on top.
  platform::PixelView PictureView() const;

  int offsetX = 0, offsetY = 0;
  int fillColor = 0xFFFFFF;
  OImageStore* image;
  int command = 0, commandArg1 = 0, commandArg2 = 0;
  int colorKey = -1;

 private:
  void Release();
};
