// The Wayland backend: the clipboard. A Wayland client reads the clipboard
// only with the keyboard focus and a data-device offer; none of our
// programs pastes on Wayland, so none is read.
#include "platform/wayland/wayland_backend.h"

namespace platform {

bool WaylandDisplay::ClipboardText(std::string*) { return false; }

}  // namespace platform
