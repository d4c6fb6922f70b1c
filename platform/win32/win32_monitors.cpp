// The Win32 backend: the monitors, the virtual screen that spans them, a
// window covering one of them, and their changes.
//
// The renderer and the loader are per-monitor DPI aware (their manifests
// say PerMonitorV2): every rectangle here is in the monitors' own pixels.
#include "platform/win32/win32_backend.h"

#include <algorithm>

namespace platform {
namespace {

// A monitor's id: its device name ("\\.\DISPLAY2") hashed, which stays the
// same while the monitor is there (a monitor handle may not).
std::uint64_t MonitorId(const char* device) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char* c = device; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
  return hash ? hash : 1;
}

BOOL CALLBACK VisitMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
  auto* monitors = reinterpret_cast<std::vector<Monitor>*>(data);
  MONITORINFOEXA info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(handle, &info)) return TRUE;
  Monitor m;
  m.x = info.rcMonitor.left;
  m.y = info.rcMonitor.top;
  m.width = info.rcMonitor.right - info.rcMonitor.left;
  m.height = info.rcMonitor.bottom - info.rcMonitor.top;
  m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  m.name = info.szDevice;
  m.id = MonitorId(info.szDevice);
  if (m.width > 0 && m.height > 0) monitors->push_back(m);
  return TRUE;
}

}  // namespace

std::vector<Monitor> Win32Display::Monitors() {
  WatchMonitors();
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, VisitMonitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors.empty()) return Display::Monitors();
  std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
  return monitors;
}

void Win32Display::VirtualScreen(RECT* r) {
  r->left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  r->top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width > 0 && height > 0) {
    r->right = r->left + width;
    r->bottom = r->top + height;
    return;
  }
  int w, h;
  ScreenSize(&w, &h);
  *r = RECT{0, 0, w, h};
}

void Win32Display::DesktopSize(int* width, int* height) {
  RECT r;
  VirtualScreen(&r);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

void Win32Display::CoverMonitor(WindowId id, const Monitor& monitor) {
  if (!Owned(id)) return;
  HWND window = ToHwnd(id);
  RECT r = {monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height};
  if (HWND parent = GetAncestor(window, GA_PARENT); parent && parent != GetDesktopWindow()) {
    // A child (a loader's cover adopted it): its place counts from the parent.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
    return;
  }
  SetWindowPos(window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
  SetForegroundWindow(window);
  SetFocus(window);
}

// Windows tells top-level windows, hidden ones too, that the monitors
// changed. A program whose windows all became another's children (a
// loader's) would not hear it: one hidden window of ours listens for it.
void Win32Display::WatchMonitors() {
  if (monitorWatch_) return;
  WindowDesc desc;
  desc.className = "VelloriaMonitorWatch";
  desc.caption = false;
  if (!RegisterClassFor(desc)) return;
  monitorWatch_ = CreateWindowExA(WS_EX_TOOLWINDOW, desc.className.c_str(), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  instance_, nullptr);
  if (!monitorWatch_) return;
  SetWindowLongPtrA(monitorWatch_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// A cover follows the virtual screen; the program hears of the change once,
// however many of our windows do.
void Win32Display::QueueMonitorsChanged() {
  RECT screen;
  VirtualScreen(&screen);
  for (const auto& [id, w] : windows_)
    if (w.cover)
      SetWindowPos(ToHwnd(id), HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left,
                   screen.bottom - screen.top, SWP_NOACTIVATE);
  for (const Event& e : queued_)
    if (e.kind == EventKind::MonitorsChanged) return;
  queued_.push_back(Event{EventKind::MonitorsChanged});
}

}  // namespace platform
