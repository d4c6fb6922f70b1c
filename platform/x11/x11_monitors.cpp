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

std::vector<MonitorRect> ScreenMonitors(const std::vector<MonitorRect>& monitors, int screenWidth, int screenHeight) {
  std::vector<MonitorRect> shown;
  for (const MonitorRect& m : monitors) {
    const int left = std::max(m.x, 0), top = std::max(m.y, 0);
    const int right = std::min(m.x + m.width, screenWidth), bottom = std::min(m.y + m.height, screenHeight);
    if (right <= left || bottom <= top) continue;
    MonitorRect clipped = m;
    clipped.x = left, clipped.y = top, clipped.width = right - left, clipped.height = bottom - top;
    shown.push_back(clipped);
  }
  // A monitor that holds another whole (the output's own beside monitors
  // declared on parts of it), or one at the place of an earlier one, is not
  // a monitor of its own.
  const auto holds = [](const MonitorRect& a, const MonitorRect& b) {
    return a.x <= b.x && a.y <= b.y && a.x + a.width >= b.x + b.width && a.y + a.height >= b.y + b.height;
  };
  std::vector<MonitorRect> own;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    bool covers = false;
    for (std::size_t j = 0; j < shown.size() && !covers; ++j)
      covers = j != i && holds(shown[i], shown[j]) && (!holds(shown[j], shown[i]) || j < i);
    if (!covers) own.push_back(shown[i]);
  }
  shown.swap(own);
  if (shown.empty()) return {MonitorRect{0, 0, screenWidth, screenHeight, true}};
  auto primary = std::find_if(shown.begin(), shown.end(), [](const MonitorRect& m) { return m.primary; });
  if (primary != shown.end()) std::rotate(shown.begin(), primary, primary + 1);
  for (MonitorRect& m : shown) m.primary = false;
  shown.front().primary = true;
  return shown;
}

MonitorRect ChoosePrimaryMonitor(const std::vector<MonitorRect>& monitors, int screenWidth, int screenHeight) {
  return ScreenMonitors(monitors, screenWidth, screenHeight).front();
}

namespace {

// RandR's monitors (1.5 and later); empty without them.
std::vector<MonitorRect> RandrMonitors(::Display* display, Window root) {
  std::vector<MonitorRect> monitors;
  if (HasRandrMonitors(display)) {
    int count = 0;
    if (XRRMonitorInfo* m = XRRGetMonitors(display, root, True, &count)) {
      for (int i = 0; i < count; ++i) {
        MonitorRect monitor{m[i].x, m[i].y, m[i].width, m[i].height, m[i].primary != 0, m[i].name};
        if (char* name = XGetAtomName(display, m[i].name)) {
          monitor.name = name;
          XFree(name);
        }
        monitors.push_back(monitor);
      }
      XRRFreeMonitors(m);
    }
  }
  return monitors;
}

// Xinerama's heads; empty without them.
std::vector<MonitorRect> XineramaHeads(::Display* display) {
  std::vector<MonitorRect> monitors;
  int event, error;
  if (XineramaQueryExtension(display, &event, &error) && XineramaIsActive(display)) {
    // Xinerama names no primary head; the first one is the main one.
    int count = 0;
    if (XineramaScreenInfo* heads = XineramaQueryScreens(display, &count)) {
      for (int i = 0; i < count; ++i)
        monitors.push_back(MonitorRect{heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height, i == 0,
                                       static_cast<std::uint64_t>(i) + 1, "head " + std::to_string(i)});
      XFree(heads);
    }
  }
  return monitors;
}

}  // namespace

std::vector<MonitorRect> ListMonitors(::Display* display, Window root) {
  std::vector<MonitorRect> monitors = RandrMonitors(display, root);
  std::vector<MonitorRect> heads = XineramaHeads(display);
  // A server whose RandR knows only its own output while Xinerama lays out
  // more heads (a nested server, a driver of its own) would leave heads
  // uncovered: the longer list wins, RandR's when they are as long.
  return heads.size() > monitors.size() ? heads : monitors;
}

MonitorRect X11Display::PrimaryMonitor() {
  return ChoosePrimaryMonitor(ListMonitors(d_, root_), DisplayWidth(d_, screen_), DisplayHeight(d_, screen_));
}

std::vector<Monitor> X11Display::Monitors() {
  WatchMonitors();
  std::vector<Monitor> monitors;
  for (const MonitorRect& m :
       ScreenMonitors(ListMonitors(d_, root_), DisplayWidth(d_, screen_), DisplayHeight(d_, screen_))) {
    Monitor monitor;
    monitor.id = m.id;
    monitor.x = m.x, monitor.y = m.y, monitor.width = m.width, monitor.height = m.height;
    monitor.primary = m.primary;
    monitor.name = m.name;
    monitors.push_back(monitor);
  }
  return monitors;
}

void X11Display::WatchMonitors() {
  if (randrEvents_ >= 0) return;
  int error;
  if (!XRRQueryExtension(d_, &randrEvents_, &error)) {
    randrEvents_ = 0;  // no RandR: only the screen's own, which does not change
    return;
  }
  XRRSelectInput(d_, root_, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

bool X11Display::IsMonitorChange(const XEvent& xe) {
  if (randrEvents_ <= 0 || (xe.type != randrEvents_ + RRScreenChangeNotify && xe.type != randrEvents_ + RRNotify))
    return false;
  XRRUpdateConfiguration(const_cast<XEvent*>(&xe));
  return true;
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
