// The Wayland backend: a message, on stderr. (The programs that show boxes
// on the screen, the settings program among them, are X11 clients.)
#include "platform/wayland/wayland_backend.h"

#include <cstdio>

namespace platform {

void WaylandDisplay::MessageBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace platform
