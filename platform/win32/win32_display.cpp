// The Win32 backend: window classes and windows, the thread's message queue
// with a real WM_TIMER, presents with SetDIBitsToDevice, and the host calls a
// screen-saver loader makes on another program's windows. This file holds
// the display object and the screen; the other win32_*.cpp files hold one
// job each (see win32_backend.h).
#include "platform/win32/win32_backend.h"

#include "platform/backends.h"

namespace platform {

Win32Display::~Win32Display() {
  ReleaseInput();
  // Out of the table first: a destroyed window's WM_DESTROY looks it up.
  const std::map<WindowId, WindowState> windows = std::move(windows_);
  windows_.clear();
  for (const auto& [id, w] : windows)
    if (w.owned) ::DestroyWindow(ToHwnd(id));
  if (monitorWatch_) ::DestroyWindow(monitorWatch_);
}

void Win32Display::ScreenSize(int* width, int* height) {
  HDC screen = GetDC(nullptr);
  *width = GetDeviceCaps(screen, HORZRES);
  *height = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
}

Win32Display::WindowState* Win32Display::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

bool Win32Display::Owned(WindowId id) {
  WindowState* w = Find(id);
  return w && w->owned;
}

std::unique_ptr<HostDisplay> CreateWin32Display() { return std::make_unique<Win32Display>(); }

}  // namespace platform
