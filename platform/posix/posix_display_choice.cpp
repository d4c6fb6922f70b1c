// Which backend the programs get on a Unix desktop: Wayland's, X11's or the
// headless one, as the session and VELLORIA_PLATFORM say.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backends.h"

namespace platform {
namespace {

// Why no X server was reached at DISPLAY `name`.
std::string NoX11Reason(const char* name) {
  return name && *name ? std::string("no X server answers at ") + name : std::string("DISPLAY is not set");
}

std::unique_ptr<HostDisplay> NoX11(const char* name) { return CreateNoServerDisplay(NoX11Reason(name)); }

bool Is(const char* value, const char* name) { return value && std::strcmp(value, name) == 0; }

}  // namespace

std::unique_ptr<Display> OpenDisplay(DisplayChoice choice) {
  const char* forced = ForcedPlatform();
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (Is(forced, "wayland")) {
    if (auto display = CreateWaylandDisplay()) return display;
    return CreateNoServerDisplay(std::string("no Wayland compositor answers at ") +
                                 (wayland && *wayland ? wayland : "wayland-0"));
  }
  if (!forced && choice == DisplayChoice::WaylandFirst && wayland && *wayland) {
    if (auto display = CreateWaylandDisplay()) return display;
    // Both tried: the message names both variables.
    if (auto display = CreateX11Display()) return display;
    return CreateNoServerDisplay(std::string("no Wayland compositor answers at WAYLAND_DISPLAY=") + wayland + ", and " +
                                 NoX11Reason(std::getenv("DISPLAY")));
  }
  return OpenHostDisplay();
}

std::unique_ptr<HostDisplay> OpenHostDisplay() {
  const char* forced = ForcedPlatform();
  if (Is(forced, "headless")) return CreateHeadlessDisplay(1024, 768);
  if (Is(forced, "wayland")) return CreateNoServerDisplay("a screen saver's loader needs X11, not Wayland");
  if (forced && !Is(forced, "x11"))
    return CreateNoServerDisplay(std::string("VELLORIA_PLATFORM=") + forced + " is none of wayland, x11, headless");
  // Never an invisible program: without a server the windows fail to open.
  if (auto x11 = CreateX11Display()) return x11;
  return NoX11(std::getenv("DISPLAY"));
}

void PassDisplayToChildren(const HostDisplay& display) {
  const char* name = display.Name();
  if (!std::getenv("VELLORIA_PLATFORM") && (Is(name, "x11") || Is(name, "wayland")))
    setenv("VELLORIA_PLATFORM", name, 0);
}

}  // namespace platform
