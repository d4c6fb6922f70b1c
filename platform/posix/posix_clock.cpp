/*
 * Monotonic time in milliseconds, cut to 32 bits: it wraps after about 49.7 days.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {
std::uint32_t MonotonicMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}
}  // namespace platform
