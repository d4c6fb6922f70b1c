// screen_probe: what the system says of the screen and of the loader's
// cover, one line each, for the Windows programs' checks:
//   virtual X Y W H           the virtual screen
//   monitor X Y W H [primary] each monitor, as EnumDisplayMonitors gives them
//   cover X Y W H             the loader's run-mode cover (class KESTRUNE), if any
//   child X Y W H PID         each window right inside the cover, and its process
//   top X Y W H PID           with --pid PID: each visible top-level window of that process
#include <windows.h>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: screen_probe [--pid PID]\n");
    return 0;
  }
  SetProcessDPIAware();
  RECT screen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
  screen.right = screen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  screen.bottom = screen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  PrintRect("virtual", screen);
  std::printf("\n");
  EnumDisplayMonitors(nullptr, nullptr, VisitMonitor, 0);
  if (HWND cover = FindWindowA("KESTRUNE", nullptr)) {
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
