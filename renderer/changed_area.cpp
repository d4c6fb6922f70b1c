/*
 * Marks changed 8 x 8 tiles in a byte grid and later turns the marks into rectangles. Add sets
 * marks and widens the range firstRow_..lastRow_, so Take scans only those rows. Take clears each
 * mark as it reads it and then empties the range, which leaves the grid ready for the next round.
 * Until Reset gives a size, Add clips everything away.
 */
#include "renderer/changed_area.h"

#include <algorithm>
#include <cstring>

void OChangedArea::Reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  columns_ = (width_ + kTile - 1) >> kTileShift;
  rows_ = (height_ + kTile - 1) >> kTileShift;
  // A width of 100 makes 13 columns and a stride of 16, so Take's eight-byte reads stay inside the
  // row.
  stride_ = (columns_ + 7) & ~7;
  tiles_.assign(static_cast<std::size_t>(stride_) * rows_, 0);
  firstRow_ = kNoRow;
  lastRow_ = -1;
}

void OChangedArea::Add(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (left >= right || top >= bottom) return;
  // The right edge is exclusive: right = 16 ends at pixel 15, in tile 1, and leaves tile 2
  // unmarked.
  const int c0 = left >> kTileShift, c1 = (right - 1) >> kTileShift;
  const int r0 = top >> kTileShift, r1 = (bottom - 1) >> kTileShift;
  for (int r = r0; r <= r1; ++r) std::memset(&tiles_[static_cast<std::size_t>(r) * stride_ + c0], 1, c1 - c0 + 1);
  firstRow_ = std::min(firstRow_, r0);
  lastRow_ = std::max(lastRow_, r1);
}

void OChangedArea::Take(std::vector<ORect>* rects) {
  if (Empty()) return;
  // `open_` holds the rectangles that reach the row of tiles above, in column
  // order; a run of the same columns on this row extends one of them, the
  // others are complete.
  open_.clear();
  for (int r = firstRow_; r <= lastRow_; ++r) {
    std::uint8_t* row = &tiles_[static_cast<std::size_t>(r) * stride_];
    const int top = r << kTileShift, bottom = std::min(top + kTile, height_);
    next_.clear();
    std::size_t scan = 0;
    for (int c = 0; c < columns_;) {
      if ((c & 7) == 0) {
        // Eight unchanged tiles at a time (rows of tiles are whole words).
        std::uint64_t eight;
        std::memcpy(&eight, row + c, sizeof eight);
        if (eight == 0) {
          // This may step past columns_, into padding that Add never marks, and so ends the row.
          c += 8;
          continue;
        }
      }
      if (!row[c]) {
        ++c;
        continue;
      }
      const int c0 = c;
      while (c < columns_ && row[c]) row[c++] = 0;
      const int left = c0 << kTileShift, right = std::min(c << kTileShift, width_);
      // Runs and open rectangles both go from left to right, so one forward pass matches them; a
      // rectangle that starts left of this run can no longer grow.
      for (; scan < open_.size() && open_[scan].left < left; ++scan) rects->push_back(open_[scan]);
      if (scan < open_.size() && open_[scan].left == left && open_[scan].right == right) {
        // The old top is kept: columns 2 and 3 marked on rows 0 and 1 give one rectangle, 16, 0 to
        // 32, 16.
        next_.push_back(ORect{left, open_[scan].top, right, bottom});
        ++scan;
      } else {
        next_.push_back(ORect{left, top, right, bottom});
      }
    }
    // A row without marks inside the range ends up here with every open rectangle, which closes
    // them all.
    for (; scan < open_.size(); ++scan) rects->push_back(open_[scan]);
    open_.swap(next_);
  }
  // Rectangles that reach the last marked row have no row below to close them.
  rects->insert(rects->end(), open_.begin(), open_.end());
  firstRow_ = kNoRow;
  lastRow_ = -1;
}
