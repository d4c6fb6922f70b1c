// Where a photo decoder's rows go: laid on white and scaled to the picture's
// size as they come, or kept at full size with the alpha as the mask. The
// decoders that hand out rows (PNG, WebP, HEIF) share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "framework/bitmap_scale.h"

struct OPhotoDecodeRequest {
  // Pictures with a side of fitLimit or more come out with fitSide on the
  // long side (0: at their own size).
  int fitLimit = 0, fitSide = 0;
  // Keep the alpha as the mask (at the picture's own size); otherwise
  // transparent pixels are laid on white.
  bool keepAlpha = false;
  // The most pixels the file may declare (0: no limit).
  long long pixelBudget = 0;
};

// The byte order of a decoder's rows.
enum class OPixelLayout { kBgr, kBgra, kRgb, kRgba };

// The words for a picture refused by its size before decoding: "HEIC of
// 9000x9000 pixels refused (more than 50000000 pixels)"; empty when it is
// within the budget and a bitmap could hold it whole.
std::string RefusedBySize(const char* format, long long width, long long height, long long budget);

class OPhotoRows {
 public:
  // Makes `picture` for a width x height source: fitted as `request` says,
  // unless its alpha is kept. False when there is no memory for it.
  bool Start(int width, int height, OPixelLayout layout, const OPhotoDecodeRequest& request, OBitmap* picture);
  // The next source row, top first, `width` pixels in the layout.
  void Add(const std::uint8_t* row);

 private:
  OBitmap* picture_ = nullptr;
  std::unique_ptr<ORowScaler> scaler_;
  std::vector<std::uint8_t> bgr_;
  std::uint8_t* mask_ = nullptr;
  OPixelLayout layout_ = OPixelLayout::kBgr;
  int width_ = 0, row_ = 0;
};
