// The default display the programs share; posix_display_choice.cpp and
// win32_display_choice.cpp say which backend it is.
#include <cstdlib>

#include "platform/backends.h"

namespace platform {
namespace {

// Built on first use, so it is ready even for callers that run during static initialisation.
std::unique_ptr<Display>& Slot() {
  static std::unique_ptr<Display> display;
  return display;
}

}  // namespace

const char* ForcedPlatform() {
  const char* forced = std::getenv("VELLORIA_PLATFORM");
  return forced && *forced ? forced : nullptr;
}

std::vector<Monitor> Display::Monitors() {
  Monitor screen;
  screen.id = 1;
  screen.primary = true;
  ScreenSize(&screen.width, &screen.height);
  return {screen};
}

void Display::Present(WindowId window, const PixelView& source, int sourceX, int sourceY, int width, int height,
                      int targetX, int targetY) {
  // Source 10,20 of size 30 x 40 shown at 100,50 gives the rectangle 10,20,40,60 and the shift
  // 90,30.
  const Rect rect{sourceX, sourceY, sourceX + width, sourceY + height};
  PresentRects(window, source, &rect, 1, targetX - sourceX, targetY - sourceY);
}

Display& DefaultDisplay() {
  // Opens a display only when none has been set or opened before.
  if (!Slot()) Slot() = OpenDisplay(DisplayChoice::X11First);
  return *Slot();
}

// The former display is destroyed here, so references from DefaultDisplay() end with it; after a
// null, the next call opens a new one.
void SetDefaultDisplay(std::unique_ptr<Display> display) { Slot() = std::move(display); }

}  // namespace platform
