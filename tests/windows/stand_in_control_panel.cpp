// desk.cpl as a stand-in for the system's display panel, which Wine lacks:
// control.exe loads it when asked for the Screen Saver settings, and it
// writes the command line it was started with to the file that
// VELLORIA_CONTROL_PANEL_MARK names.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) LONG APIENTRY CPlApplet(HWND, UINT, LPARAM, LPARAM) { return 0; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  const char* mark = std::getenv("VELLORIA_CONTROL_PANEL_MARK");
  if (!mark) return TRUE;
  if (FILE* f = std::fopen(mark, "w")) {
    std::fprintf(f, "%s\n", GetCommandLineA());
    std::fclose(f);
  }
  return TRUE;
}
