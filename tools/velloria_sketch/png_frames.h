// --frames: the canvas written as DIR/frame-NNNNN.png every so many ticks.
#pragma once

#include <string>

#include "framework/bitmap.h"

class PngFrames {
 public:
  // Nothing is written when `dir` is empty.
  PngFrames(const std::string& dir, int every) : dir_(dir), every_(every) {}
  // Writes the canvas on every N-th call (and when forced); false with a
  // message on stderr when it cannot.
  bool Tick(const OBitmap& canvas, bool force = false);
  int Written() const { return written_; }

 private:
  std::string dir_;
  int every_;
  int ticks_ = 0, written_ = 0;
};
