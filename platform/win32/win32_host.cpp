// The Win32 backend: what a screen saver's loader does with other programs'
// windows: finding, adopting and raising them.
#include "platform/win32/win32_backend.h"

#include "platform/win32/win32_process.h"

namespace platform {
namespace {

// The display whose hooks run: they are called with nothing of ours.
Win32Display* g_hooked = nullptr;

struct WindowSearch {
  DWORD pid;
  HWND found = nullptr;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->pid || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

struct RoleSearch {
  const std::string& className;
  const std::string& role;
  bool found = false;
};

BOOL CALLBACK VisitRoleWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<RoleSearch*>(data);
  char name[256];
  const int length = GetClassNameA(window, name, sizeof name);
  search->found = length > 0 && search->className == std::string(name, static_cast<std::size_t>(length)) &&
                  GetPropA(window, search->role.c_str()) != nullptr;
  return search->found ? FALSE : TRUE;
}

}  // namespace

bool Win32Display::FindTopLevelWindowWithRole(const std::string& className, const std::string& role) {
  RoleSearch search{className, role};
  EnumWindows(VisitRoleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Win32Display::FindTopLevelWindow(const std::string& className, const std::string& title) {
  return FindWindowA(className.c_str(), title.c_str()) != nullptr;
}

WindowId Win32Display::FindProcessWindow(int pid) {
  // The first visible top-level window of the process's first thread; the
  // thread's hidden helper windows (the input method's) do not count.
  WindowSearch search{static_cast<DWORD>(pid)};
  if (const DWORD thread = PrimaryThreadOf(pid))
    EnumThreadWindows(thread, VisitWindow, reinterpret_cast<LPARAM>(&search));
  else
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
  return ToId(search.found);
}

bool Win32Display::AdoptWindow(WindowId child, WindowId parent) {
  // SetParent leaves the styles alone: a popup made a child must become a
  // child window itself, or it stays a window of its own under the cover.
  // It keeps its place and size on the screen.
  HWND window = ToHwnd(child);
  RECT place;
  GetWindowRect(window, &place);
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  SetWindowLongPtrA(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
  SetWindowLongPtrA(window, GWL_EXSTYLE,
                    GetWindowLongPtrA(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_TOPMOST));
  if (!SetParent(window, ToHwnd(parent))) {
    SetWindowLongPtrA(window, GWL_STYLE, style);
    return false;
  }
  POINT corner = {place.left, place.top};
  ScreenToClient(ToHwnd(parent), &corner);
  SetWindowPos(window, HWND_TOP, corner.x, corner.y, place.right - place.left, place.bottom - place.top,
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  return true;
}

void Win32Display::RaiseWindow(WindowId window) {
  SetWindowPos(ToHwnd(window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool Win32Display::GrabInput(WindowId window) {
  // Windows grabs nothing: input over the adopted windows goes to their own
  // thread. The cover takes the focus, and low-level hooks show this thread
  // every key, button and pointer move on the desktop before anyone else
  // sees it: each wakes the caller's wait, a key or button counts for
  // AnyInputDown. Without the hooks the caller keeps polling.
  SetForegroundWindow(ToHwnd(window));
  if (!hooks_.keyboard) {
    hooks_.keysRead = false;  // the next look reads what is held now
    hooks_.keyboard = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardHook, instance_, 0);
  }
  if (!hooks_.mouse) hooks_.mouse = SetWindowsHookExA(WH_MOUSE_LL, MouseHook, instance_, 0);
  if (!hooks_.keyboard || !hooks_.mouse) {
    ReleaseInput();
    return false;
  }
  hooks_.window = window;
  g_hooked = this;
  return true;
}

void Win32Display::ReleaseInput() {
  if (hooks_.keyboard) UnhookWindowsHookEx(hooks_.keyboard);
  if (hooks_.mouse) UnhookWindowsHookEx(hooks_.mouse);
  hooks_ = InputHooks{};
  if (g_hooked == this) g_hooked = nullptr;
}

LRESULT CALLBACK Win32Display::KeyboardHook(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && g_hooked && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) g_hooked->inputSeen_ = true;
  return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK Win32Display::MouseHook(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION && g_hooked && message != WM_MOUSEMOVE && message != WM_LBUTTONUP && message != WM_RBUTTONUP &&
      message != WM_MBUTTONUP && message != WM_XBUTTONUP)
    g_hooked->inputSeen_ = true;  // a button pressed, or the wheel turned
  return CallNextHookEx(nullptr, code, message, data);
}

void Win32Display::SetScreenSaverRunning(bool running) {
  BOOL previous = FALSE;
  SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
}

// The mutex's handle stays open until we end, when the system closes it.
bool Win32Display::ClaimRun(const std::string& name) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, ("Local\\" + name).c_str());
  if (!mutex) return false;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  return true;
}

bool Win32Display::RunClaimed(const std::string& name) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, ("Local\\" + name).c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

}  // namespace platform
