// The Win32 backend: window classes, and creating, attaching, moving and sizing windows.
#include "platform/win32/win32_backend.h"

namespace platform {

WindowId Win32Display::CreateWindow(const WindowDesc& desc) {
  if (!RegisterClassFor(desc)) return 0;
  DWORD style, exStyle = 0;
  HWND parent = nullptr;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  int width = desc.width > 0 && desc.height > 0 ? desc.width : CW_USEDEFAULT;
  int height = desc.width > 0 && desc.height > 0 ? desc.height : CW_USEDEFAULT;
  if (desc.parent) {
    // A picture painted into another window (the system's preview).
    style = WS_CHILD | WS_VISIBLE | WS_DISABLED;
    parent = ToHwnd(desc.parent);
    x = y = 0;
  } else if (desc.overrideRedirect) {
    // A screen saver's cover: topmost, over everything, from the virtual
    // screen's corner (a monitor left of or above the primary one has
    // negative coordinates).
    style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    exStyle = WS_EX_TOPMOST;
    RECT screen;
    VirtualScreen(&screen);
    x = screen.left;
    y = screen.top;
  } else {
    style = WS_POPUP | WS_OVERLAPPEDWINDOW;
    if (!desc.caption) style &= ~static_cast<DWORD>(WS_CAPTION);
    if (!desc.sizingBorder) style &= ~static_cast<DWORD>(WS_THICKFRAME);
    style |= WS_SYSMENU;
  }
  // A disabled window hands its mouse input on to its parent.
  if (!desc.takesInput) style |= WS_DISABLED;
  HWND window = CreateWindowExA(exStyle, desc.className.c_str(), desc.title.c_str(), style, x, y, width, height, parent,
                                nullptr, instance_, nullptr);
  if (!window) return 0;
  WindowState& state = windows_[ToId(window)];
  state.owned = true;
  state.cover = desc.overrideRedirect && !desc.parent;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The role is the name of a window property, which other processes can read.
  if (!desc.role.empty()) SetPropA(window, desc.role.c_str(), reinterpret_cast<HANDLE>(1));
  if (desc.overrideRedirect) SetForegroundWindow(window);
  return ToId(window);
}

WindowId Win32Display::AttachWindow(WindowId existing) {
  if (!IsWindow(ToHwnd(existing))) return 0;
  windows_[existing].owned = false;
  return existing;
}

void Win32Display::DestroyWindow(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  const bool owned = it->second.owned;
  windows_.erase(it);  // first: our own destroy reports nothing
  if (hooks_.window == id) ReleaseInput();
  if (owned) ::DestroyWindow(ToHwnd(id));
}

void Win32Display::ShowWindow(WindowId id) {
  if (!Owned(id)) return;
  ::ShowWindow(ToHwnd(id), SW_SHOW);
  UpdateWindow(ToHwnd(id));
}

void Win32Display::MoveWindow(WindowId id, int x, int y, int width, int height) {
  if (!Owned(id)) return;
  RECT r;
  GetWindowRect(ToHwnd(id), &r);
  if (width <= 0) width = r.right - r.left;
  if (height <= 0) height = r.bottom - r.top;
  ::MoveWindow(ToHwnd(id), x, y, width, height, TRUE);
  ::ShowWindow(ToHwnd(id), SW_SHOW);
}

void Win32Display::SetFullScreen(WindowId id) {
  if (!Owned(id)) return;
  int sw, sh;
  ScreenSize(&sw, &sh);
  SetWindowPos(ToHwnd(id), HWND_TOPMOST, 0, 0, sw, sh, SWP_SHOWWINDOW);
  SetForegroundWindow(ToHwnd(id));
  SetFocus(ToHwnd(id));
}

void Win32Display::ClientSize(WindowId id, int* width, int* height) {
  RECT r = {};
  if (!IsWindow(ToHwnd(id)) || !GetClientRect(ToHwnd(id), &r)) r = RECT{};
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

// The client area, in screen coordinates (those of Monitors()).
bool Win32Display::WindowArea(WindowId id, Rect* area) {
  HWND window = ToHwnd(id);
  RECT r;
  if (!IsWindow(window) || !GetClientRect(window, &r)) return false;
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
  *area = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

// One registration per class name; the first window of a class sets its background.
bool Win32Display::RegisterClassFor(const WindowDesc& desc) {
  if (registered_.count(desc.className)) return true;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProcedure;
  wc.hInstance = instance_;
  wc.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(101));
  wc.hIconSm = LoadIconA(instance_, MAKEINTRESOURCEA(102));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = CreateSolidBrush(ToColorRef(desc.background));
  wc.lpszClassName = desc.className.c_str();
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    DeleteObject(wc.hbrBackground);
    MessageBox("Can't register window class", "Error");
    return false;
  }
  registered_.insert(desc.className);
  return true;
}

}  // namespace platform
