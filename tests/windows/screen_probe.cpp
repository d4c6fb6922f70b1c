// screen_probe: what the system says of the screen and of the loader's
// cover, one line each, for the Windows programs' checks:
//   virtual X Y W H           the virtual screen
//   monitor X Y W H [primary] each monitor, as EnumDisplayMonitors gives them
//   cover X Y W H             the loader's run-mode cover (class KESTRUNE), if any
//   child X Y W H PID         each window right inside the cover, and its process
//   top X Y W H PID           with --pid PID: each visible top-level window of that process
// With --in WINDOW the children listed are that window's (its own rectangle
// on the "cover" line). screen_probe --host X Y W H makes a window there for
// a program to draw into, says its handle on stderr ("host HANDLE") and
// stays until the window is closed: screen_probe --close WINDOW closes it.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void PrintRect(const char* what, const RECT& r) {
  std::printf("%s %ld %ld %ld %ld", what, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

BOOL CALLBACK VisitMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  PrintRect("monitor", info.rcMonitor);
  std::printf("%s\n", info.dwFlags & MONITORINFOF_PRIMARY ? " primary" : "");
  return TRUE;
}

BOOL CALLBACK VisitChild(HWND window, LPARAM parent) {
  if (GetParent(window) != reinterpret_cast<HWND>(parent)) return TRUE;  // grandchildren
  RECT r;
  GetWindowRect(window, &r);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  PrintRect("child", r);
  std::printf(" %lu\n", pid);
  return TRUE;
}

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != static_cast<DWORD>(pid) || !IsWindowVisible(window)) return TRUE;
  RECT r;
  GetWindowRect(window, &r);
  PrintRect("top", r);
  std::printf(" %lu\n", owner);
  return TRUE;
}

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wParam, lParam);
}

// A plain window at (x, y), w x h, and its messages until it is closed.
int Host(int x, int y, int w, int h) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = HostProcedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = "ScreenProbeHost";
  RegisterClassA(&wc);
  HWND host = CreateWindowExA(0, wc.lpszClassName, "screen_probe host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y,
                              w, h, nullptr, nullptr, wc.hInstance, nullptr);
  if (!host) return 1;
  std::fprintf(stderr, "host %llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(host)));
  std::fflush(stderr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: screen_probe [--pid PID | --in WINDOW | --host X Y W H | --close WINDOW]\n");
    return 0;
  }
  SetProcessDPIAware();
  if (argc == 3 && std::strcmp(argv[1], "--close") == 0)
    return PostMessageA(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10))),
                        WM_CLOSE, 0, 0)
               ? 0
               : 1;
  if (argc == 6 && std::strcmp(argv[1], "--host") == 0)
    return Host(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
  screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  PrintRect("virtual", screen);
  std::printf("\n");
  EnumDisplayMonitors(nullptr, nullptr, VisitMonitor, 0);
  HWND cover = FindWindowA("KESTRUNE", nullptr);
  if (argc > 2 && std::strcmp(argv[1], "--in") == 0)
    cover = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 10)));
  if (cover && IsWindow(cover)) {
    RECT r;
    GetWindowRect(cover, &r);
    PrintRect("cover", r);
    std::printf("\n");
    EnumChildWindows(cover, VisitChild, reinterpret_cast<LPARAM>(cover));
  }
  if (argc > 2 && std::strcmp(argv[1], "--pid") == 0)
    EnumWindows(VisitTopLevel, static_cast<LPARAM>(std::strtoul(argv[2], nullptr, 10)));
  return 0;
}
