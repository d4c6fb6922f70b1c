#include "platform/clock.h"

#include <windows.h>

#include <mmsystem.h>

namespace platform {
// The multimedia timer: milliseconds since the system started, wrapping at 2^32.
std::uint32_t MonotonicMilliseconds() { return timeGetTime(); }
}  // namespace platform
