/*
 * Turns the rows a photo decoder hands out into a bitmap, by one of two paths that Start picks.
 * With a kept alpha, Add writes the colours straight into the picture and the alpha into its mask;
 * otherwise it converts the row to blue, green, red and passes it to the scaler. Start has to
 * succeed before the first Add, and the rows must come in order, since a counter places them. The
 * size check stands apart and needs neither.
 */
#include "framework/photo_rows.h"

namespace {

bool HasAlpha(OPixelLayout layout) { return layout == OPixelLayout::kBgra || layout == OPixelLayout::kRgba; }

// One row into blue, green, red order; with an alpha, laid on white.
// `blue` is where blue sits in a source pixel (0 or 2), `step` its size.
template <int kStep, int kBlue>
void ToBgr(const std::uint8_t* in, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += kStep, out += 3) {
    if (kStep == 4) {
      // White's share plus 127, half the divisor, so the division rounds to nearest. Black at
      // alpha 128 gives (0 + 32512) / 255 = 127; alpha 0 gives 255 and alpha 255 the source value
      // unchanged.
      const unsigned a = in[3], white = 255 * (255 - a) + 127;
      out[0] = static_cast<std::uint8_t>((in[kBlue] * a + white) / 255);
      out[1] = static_cast<std::uint8_t>((in[1] * a + white) / 255);
      out[2] = static_cast<std::uint8_t>((in[2 - kBlue] * a + white) / 255);
    } else {
      out[0] = in[kBlue];
      out[1] = in[1];
      out[2] = in[2 - kBlue];
    }
  }
}

// One row kept as it is, its alpha going to the mask row.
template <int kBlue>
void ToBgrAndMask(const std::uint8_t* in, int width, std::uint8_t* out, std::uint8_t* mask) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[kBlue];
    out[1] = in[1];
    out[2] = in[2 - kBlue];
    // The mask runs opposite to alpha: 0 is opaque, 255 fully transparent.
    mask[x] = static_cast<std::uint8_t>(255 - in[3]);
  }
}

}  // namespace

std::string RefusedBySize(const char* format, long long width, long long height, long long budget) {
  if (width > kLargestBitmapSide || height > kLargestBitmapSide)
    return std::string(format) + " of " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels refused (larger than " + std::to_string(kLargestBitmapSide) + " on a side)";
  // Tested after the sides, so the product is taken of bounded numbers only.
  if (budget > 0 && width * height > budget)
    return std::string(format) + " of " + std::to_string(width) + "x" + std::to_string(height) +
           " pixels refused (more than " + std::to_string(budget) + " pixels)";
  return std::string();
}

bool OPhotoRows::Start(int width, int height, OPixelLayout layout, const OPhotoDecodeRequest& request,
                       OBitmap* picture) {
  picture_ = picture;
  layout_ = layout;
  width_ = width;
  row_ = 0;
  const bool keepAlpha = request.keepAlpha && HasAlpha(layout);
  int tw = width, th = height;
  // A side equal to fitLimit is already fitted. A kept alpha rules fitting out, because those rows
  // bypass the scaler.
  if (!keepAlpha && request.fitLimit > 0 && (width >= request.fitLimit || height >= request.fitLimit))
    FittedSize(width, height, request.fitSide, request.fitSide, &tw, &th);
  if (!picture->Create(tw, th, -1)) return false;
  if (keepAlpha) {
    // A mask that is not null is also what sends Add down the unscaled path.
    mask_ = picture->EnsureMask();
    return mask_ != nullptr;
  }
  mask_ = nullptr;
  scaler_ = std::make_unique<ORowScaler>(width, height, picture);
  bgr_.assign(static_cast<std::size_t>(width) * 3, 0);
  return true;
}

void OPhotoRows::Add(const std::uint8_t* in) {
  if (mask_) {
    std::uint8_t* out = picture_->Row(row_);
    // Mask rows lie bottom up, width_ bytes each: with a height of 4, source row 0 goes to mask
    // row 3.
    std::uint8_t* m = mask_ + static_cast<std::size_t>(picture_->Height() - 1 - row_) * width_;
    if (layout_ == OPixelLayout::kBgra)
      ToBgrAndMask<0>(in, width_, out, m);
    else
      ToBgrAndMask<2>(in, width_, out, m);
  } else {
    std::uint8_t* out = bgr_.data();
    switch (layout_) {
      case OPixelLayout::kBgr: ToBgr<3, 0>(in, width_, out); break;
      case OPixelLayout::kBgra: ToBgr<4, 0>(in, width_, out); break;
      case OPixelLayout::kRgb: ToBgr<3, 2>(in, width_, out); break;
      case OPixelLayout::kRgba: ToBgr<4, 2>(in, width_, out); break;
    }
    scaler_->AddRow(out);
  }
  ++row_;
}
