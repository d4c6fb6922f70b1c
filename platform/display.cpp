// Which backend the programs get, and the default display they share.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backends.h"

namespace platform {
namespace {

std::unique_ptr<Display>& Slot() {
  static std::unique_ptr<Display> display;
  return display;
}

// Why no X server was reached at DISPLAY `name`.
std::string NoX11Reason(const char* name) {
  return name && *name ? std::string("no X server answers at ") + name : std::string("DISPLAY is not set");
}

std::unique_ptr<HostDisplay> NoX11(const char* name) { return CreateNoServerDisplay(NoX11Reason(name)); }

bool Is(const char* value, const char* name) { return value && std::strcmp(value, name) == 0; }

// VELLORIA_PLATFORM, or nullptr when it is unset or empty.
const char* Forced() {
  const char* forced = std::getenv("VELLORIA_PLATFORM");
  return forced && *forced ? forced : nullptr;
}

}  // namespace

std::vector<Monitor> Display::Monitors() {
  Monitor screen;
  screen.id = 1;
  screen.primary = true;
  ScreenSize(&screen.width, &screen.height);
  return {screen};
}

std::unique_ptr<Display> OpenDisplay([[maybe_unused]] DisplayChoice choice) {
#ifndef _WIN32
  const char* forced = Forced();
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
#endif
  return OpenHostDisplay();
}

std::unique_ptr<HostDisplay> OpenHostDisplay() {
  const char* forced = Forced();
#ifdef _WIN32
  if (!Is(forced, "headless")) return CreateWin32Display();
#endif
  if (Is(forced, "headless")) return CreateHeadlessDisplay(1024, 768);
  if (Is(forced, "wayland")) return CreateNoServerDisplay("a screen saver's loader needs X11, not Wayland");
  if (forced && !Is(forced, "x11"))
    return CreateNoServerDisplay(std::string("VELLORIA_PLATFORM=") + forced + " is none of wayland, x11, headless");
  // Never an invisible program: without a server the windows fail to open.
  if (auto x11 = CreateX11Display()) return x11;
  return NoX11(std::getenv("DISPLAY"));
}

Display& DefaultDisplay() {
  if (!Slot()) Slot() = OpenDisplay(DisplayChoice::X11First);
  return *Slot();
}

void PassDisplayToChildren([[maybe_unused]] const HostDisplay& display) {
#ifndef _WIN32
  const char* name = display.Name();
  if (!std::getenv("VELLORIA_PLATFORM") && (Is(name, "x11") || Is(name, "wayland")))
    setenv("VELLORIA_PLATFORM", name, 0);
#endif
}

void SetDefaultDisplay(std::unique_ptr<Display> display) { Slot() = std::move(display); }

}  // namespace platform
