/*
 * Measures each position against the first one, not the previous, so slow drift adds up.
 */
#include "platform/pointer_watch.h"

#include <cstdlib>

namespace platform {

bool PointerWatch::MovedAway(int x, int y) {
  if (!started_) {
    started_ = true;
    startX_ = x;
    startY_ = y;
  }
  return std::abs(x - startX_) > kTolerance || std::abs(y - startY_) > kTolerance;
}

}  // namespace platform
