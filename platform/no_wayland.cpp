#include "platform/backends.h"

namespace platform {
// Built without Wayland: the programs are X11 clients on a Wayland session.
std::unique_ptr<Display> CreateWaylandDisplay() { return nullptr; }
}  // namespace platform
