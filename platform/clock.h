#pragma once
#include <cstdint>

namespace platform {
// Milliseconds from a monotonic clock; wraps as a 32-bit count.
std::uint32_t MonotonicMilliseconds();
}  // namespace platform
