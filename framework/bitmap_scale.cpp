/*
 * Shrinks pictures by averaging the source area under each target pixel. ScaleDownToFit sizes the
 * target with FittedSize, then hands the source rows from the top to an ORowScaler. AddRow spreads
 * each one over the target rows it overlaps through Accumulate, and writes a target row out once
 * its last source row is in.
 */
#include "framework/bitmap_scale.h"

#include <algorithm>
#include <cstring>

void FittedSize(int width, int height, int maxWidth, int maxHeight, int* fittedWidth, int* fittedHeight) {
  // The cap of 1.0 keeps small pictures from growing. 400x300 into 100x100 gives 0.25, so 100x75;
  // a side that truncates to 0 is raised to 1.
  const double factor =
      std::min(1.0, std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height));
  *fittedWidth = std::max(1, std::min(maxWidth, static_cast<int>(width * factor)));
  *fittedHeight = std::max(1, std::min(maxHeight, static_cast<int>(height * factor)));
}

ORowScaler::ORowScaler(int sourceWidth, int sourceHeight, OBitmap* target)
    : sw_(sourceWidth),
      sh_(sourceHeight),
      tw_(target->Width()),
      th_(target->Height()),
      xs_(static_cast<double>(sourceWidth) / target->Width()),
      ys_(static_cast<double>(sourceHeight) / target->Height()),
      target_(target) {
  for (auto& sums : sums_) sums.assign(static_cast<std::size_t>(tw_) * 3, 0.0);
}

// Each target pixel averages the source area it covers, with fractional
// weights at the edges.
void ORowScaler::Accumulate(int targetRow, double wy, const std::uint8_t* row) {
  // With ys_ of at least 1 a source row meets at most two target rows, so three slots used in turn
  // never collide.
  double* sums = sums_[targetRow % 3].data();
  for (int tx = 0; tx < tw_; ++tx) {
    const double x0 = tx * xs_, x1 = (tx + 1) * xs_;
    double* s = sums + static_cast<std::size_t>(tx) * 3;
    for (int sx = static_cast<int>(x0); sx < std::min(sw_, static_cast<int>(x1 + 0.999999)); ++sx) {
      const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, static_cast<double>(sx)));
      const std::uint8_t* p = row + 3 * sx;
      s[0] += w * p[0];
      s[1] += w * p[1];
      s[2] += w * p[2];
    }
  }
}

void ORowScaler::AddRow(const std::uint8_t* row) {
  const int sy = sourceRow_++;
  if (sy >= sh_) return;
  if (tw_ == sw_ && th_ == sh_) {
    std::memcpy(target_->Row(sy), row, static_cast<std::size_t>(sw_) * 3);
    return;
  }
  // The source rows of target row ty run from trunc(ty * ys) up to the row
  // that holds (ty + 1) * ys.
  auto lastRowOf = [&](int ty) { return std::min(sh_, static_cast<int>((ty + 1) * ys_ + 0.999999)) - 1; };
  for (int ty = firstOpen_; ty < th_ && static_cast<int>(ty * ys_) <= sy; ++ty) {
    if (sy > lastRowOf(ty)) continue;
    // With 5 rows scaled to 2, ys_ is 2.5: source row 2 gives weight 0.5 to each target row.
    const double y0 = ty * ys_, y1 = (ty + 1) * ys_;
    const double wy = std::min(y1, sy + 1.0) - std::max(y0, static_cast<double>(sy));
    if (wy > 0) Accumulate(ty, wy, row);
  }
  // The weights of one target pixel add up to this area, so dividing by it gives the mean.
  const double area = xs_ * ys_;
  while (firstOpen_ < th_ && lastRowOf(firstOpen_) <= sy) {
    std::vector<double>& sums = sums_[firstOpen_ % 3];
    std::uint8_t* out = target_->Row(firstOpen_);
    for (int i = 0; i < tw_ * 3; ++i) out[i] = static_cast<std::uint8_t>(std::min(255.0, sums[i] / area + 0.5));
    std::fill(sums.begin(), sums.end(), 0.0);
    ++firstOpen_;
  }
}

bool ScaleDownToFit(const OBitmap& source, int maxWidth, int maxHeight, OBitmap* target,
                    const std::function<bool()>& keepGoing) {
  const int sw = source.Width(), sh = source.Height();
  // Checked first because FittedSize divides by both sides.
  if (!source.HasPixels()) return false;
  int tw, th;
  FittedSize(sw, sh, maxWidth, maxHeight, &tw, &th);
  if (!target->Create(tw, th, -1)) return false;
  ORowScaler scaler(sw, sh, target);
  // Asked about as often as a target row is made.
  const int rowsPerAsk = std::max(1, sh / th);
  for (int y = 0; y < sh; ++y) {
    // A stop leaves the target created but only partly filled.
    if (keepGoing && y % rowsPerAsk == 0 && !keepGoing()) return false;
    scaler.AddRow(source.Row(y));
  }
  // lastRowOf never passes sh - 1, so the last AddRow has closed every target row.
  return true;
}
