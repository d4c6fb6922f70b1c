#include "platform/platform.h"

namespace platform {
// Built without X11: only the headless backend exists.
std::unique_ptr<Display> CreateX11Display() { return nullptr; }
}  // namespace platform
