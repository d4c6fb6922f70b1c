// The pointer rule of a running screen saver, as its loader applies it: a
// pointer more than 2 pixels away from where it was first seen, in either
// direction, stops it (a move of 2 pixels does not, one of 3 does).
#pragma once

namespace platform {

class PointerWatch {
 public:
  // Whether the pointer, now at `x`, `y`, moved too far. The first position
  // given is where it starts.
  bool MovedAway(int x, int y);
  int StartX() const { return startX_; }
  int StartY() const { return startY_; }

 private:
  static constexpr int kTolerance = 2;
  bool started_ = false;
  int startX_ = 0, startY_ = 0;
};

}  // namespace platform
