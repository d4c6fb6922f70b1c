// The damage a Wayland commit declares. A wlroots compositor (sway) redraws
// the bounds of a frame's damage once its region takes more than
// kMostOutputRects rectangles: a commit whose strokes lie all over the
// picture, as a tick's do, had the whole picture redrawn. The damage here
// is the fewest-pixel boxes found that cover what the commit wrote and keep
// within the limit.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/platform.h"

namespace platform {

class DamageChooser {
 public:
  static constexpr int kMostOutputRects = 20;
  // The rows' boxes: rectangles less than kGap pixels apart within a band
  // of kBandRows rows go as their bounds.
  static constexpr int kBandRows = 64, kGap = 128;
  static constexpr std::size_t kMostBoxes = 48;

  // Boxes covering `written`: the rows' boxes of the written rectangles (in
  // taller bands while they are more than kMostBoxes), then, while their
  // region takes more than kMostOutputRects rectangles, the two boxes whose
  // bounds add the fewest pixels joined.
  void Choose(const std::vector<Rect>& written, std::vector<Rect>* damage);

  // The rectangles of the region `rects` cover, counted as a region keeps
  // them: cut into bands at every top and bottom edge, a band's rectangles
  // those of its runs of covered pixels, and a band that goes on the one
  // above with the same runs one with it. Counting stops past `most`.
  int RegionRects(const std::vector<Rect>& rects, int most);

 private:
  std::vector<Rect> joined_;
  std::vector<int> edges_;
  struct Run {
    int left, right;
  };
  std::vector<Run> runs_, above_;
};

}  // namespace platform
