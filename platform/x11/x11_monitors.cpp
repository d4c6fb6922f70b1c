/*
 * Works out which rectangle of the X screen counts as the main one and derives sizes from it.
 * ListMonitors asks the server, and ChoosePrimaryMonitor picks from that list without touching the
 * server itself. PrimaryMonitor joins the two and asks anew on each call, so a changed layout
 * shows at the next call, at the price of round trips. ScreenSize reports that one monitor, while
 * DesktopSize reports the whole X screen.
 */
#include "platform/x11/x11_monitors.h"

#include "platform/x11/x11_backend.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform {
namespace {

bool HasRandrMonitors(::Display* display) {
  int event, error, major = 0, minor = 0;
  // XRRGetMonitors belongs to RandR 1.5, so 1.4 fails this test while 1.5 and 2.0 pass.
  return XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 5));
}

}  // namespace

MonitorRect ChoosePrimaryMonitor(const std::vector<MonitorRect>& monitors, int screenWidth, int screenHeight) {
  MonitorRect chosen{0, 0, screenWidth, screenHeight, true};
  bool found = false;
  for (const MonitorRect& m : monitors) {
    // On a screen 1920 wide, a monitor at x = 1800 with width 400 is cut to 1800..1920, a width of
    // 120.
    const int left = std::max(m.x, 0), top = std::max(m.y, 0);
    const int right = std::min(m.x + m.width, screenWidth), bottom = std::min(m.y + m.height, screenHeight);
    if (right <= left || bottom <= top) continue;
    // The first visible monitor is held as the fallback; after it only one marked primary may take
    // its place, and that ends the search.
    if (found && !m.primary) continue;
    chosen = MonitorRect{left, top, right - left, bottom - top, m.primary};
    found = true;
    if (m.primary) break;
  }
  return chosen;
}

std::vector<MonitorRect> ListMonitors(::Display* display, Window root) {
  std::vector<MonitorRect> monitors;
  if (HasRandrMonitors(display)) {
    int count = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(display, root, True, &count)) {
      for (int i = 0; i < count; ++i)
        monitors.push_back(MonitorRect{m[i].x, m[i].y, m[i].width, m[i].height, m[i].primary != 0});
      XRRFreeMonitors(m);
    }
    if (!monitors.empty()) return monitors;
  }
  int event, error;
  if (XineramaQueryExtension(display, &event, &error) && XineramaIsActive(display)) {
    // Xinerama names no primary head; the first one is the main one.
    int count = 0;
    if (XineramaScreenInfo* heads = XineramaQueryScreens(display, &count)) {
      for (int i = 0; i < count; ++i)
        monitors.push_back(MonitorRect{heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height, i == 0});
      XFree(heads);
    }
  }
  return monitors;
}

MonitorRect X11Display::PrimaryMonitor() {
  return ChoosePrimaryMonitor(ListMonitors(d_, root_), DisplayWidth(d_, screen_), DisplayHeight(d_, screen_));
}

void X11Display::ScreenSize(int* width, int* height) {
  const MonitorRect primary = PrimaryMonitor();
  *width = primary.width;
  *height = primary.height;
}

void X11Display::DesktopSize(int* width, int* height) {
  *width = DisplayWidth(d_, screen_);
  *height = DisplayHeight(d_, screen_);
}

}  // namespace platform
