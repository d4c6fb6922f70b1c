// OChangedArea: which pixels of a picture changed since it was last
// collected, kept as a grid of 8 x 8 tiles. Marking costs a few tile writes;
// collecting gives the changed tiles as few rectangles, ready to be redrawn
// or copied to the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/bitmap.h"

class OChangedArea {
 public:
  static constexpr int kTileShift = 3;
  static constexpr int kTile = 1 << kTileShift;

  // A picture of width x height with nothing changed.
  void Reset(int width, int height);
  // Marks the pixels of a rectangle (right and bottom exclusive), clipped to
  // the picture.
  void Add(int left, int top, int right, int bottom);
  void AddAll() { Add(0, 0, width_, height_); }
  // Marks the 2 x 2 pixels from (x, y), which must lie inside the picture
  // with their lower right neighbour.
  void AddSquareOfTwo(int x, int y) {
    const int c0 = x >> kTileShift, c1 = (x + 1) >> kTileShift;
    const int r0 = y >> kTileShift, r1 = (y + 1) >> kTileShift;
    std::uint8_t* row0 = &tiles_[static_cast<std::size_t>(r0) * stride_];
    std::uint8_t* row1 = &tiles_[static_cast<std::size_t>(r1) * stride_];
    row0[c0] = row0[c1] = row1[c0] = row1[c1] = 1;
    if (r0 < firstRow_) firstRow_ = r0;
    if (r1 > lastRow_) lastRow_ = r1;
  }
  bool Empty() const { return firstRow_ > lastRow_; }
  // Appends the changed tiles as rectangles clipped to the picture and
  // forgets them: along each row of tiles a run of changed tiles makes one
  // rectangle, which grows down over the rows below while they have the same
  // run.
  void Take(std::vector<ORect>* rects);

 private:
  int width_ = 0, height_ = 0;
  int columns_ = 0, rows_ = 0;
  int stride_ = 0;                   // bytes per row of tiles: columns_ rounded up to 8
  std::vector<std::uint8_t> tiles_;  // rows_ x stride_, 1 where changed
  static constexpr int kNoRow = 1 << 30;
  int firstRow_ = kNoRow, lastRow_ = -1;  // the rows of tiles that may have a mark
  std::vector<ORect> open_, next_;        // Take's rectangles that may grow down
};
