#include "platform/backends.h"

namespace platform {
// Built without X11: only the headless backend exists.
std::unique_ptr<HostDisplay> CreateX11Display() { return nullptr; }
}  // namespace platform
