// velloria: the full-screen pencil-sketch screen saver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "renderer/main_window.h"
#include "renderer/playlist.h"

namespace {

const char kUsage[] =
    "usage: velloria [-window-id ID | -root] [-photos DIR]\n"
    "\n"
    "Redraws the pictures of clp/*.clp (below the current folder) and the\n"
    "photos of the photo folder as pencil sketches, one after another, until\n"
    "a key or a mouse button is pressed. Settings come from velloria.ini, the\n"
    "intro picture from intro.clp.\n"
    "\n"
    "  -photos DIR     add the JPEG and PNG photos below DIR (subfolders too);\n"
    "                  without it, the PhotoFolder setting of velloria.ini, or\n"
    "                  else imageDirectory of ~/.xscreensaver, names the folder\n"
    "  -window-id ID   draw into an existing window (decimal or 0x hexadecimal),\n"
    "                  as a screen-saver daemon asks; XSCREENSAVER_WINDOW in the\n"
    "                  environment does the same. The host then owns the input:\n"
    "                  the program ends on SIGTERM.\n"
    "  -root           draw into the root window\n"
    "\n"
    "Exit status: 0 after input or SIGTERM, 255 when there is no picture, 1 when\n"
    "no window can be made (no X server, or a window id that does not exist).\n";

OPlaylist playlist;
ORendererWindow mainWindow(&playlist);

bool ParseWindowId(const char* text, platform::WindowId* id) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  if (!*text || *end || v == 0) return false;
  *id = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::WindowId host = 0;
  bool root = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((a == "-window-id" || a == "--window-id") && i + 1 < argc) {
      if (!ParseWindowId(argv[++i], &host)) {
        std::fprintf(stderr, "velloria: not a window id: %s\n", argv[i]);
        return 2;
      }
    } else if ((a == "-photos" || a == "--photos") && i + 1 < argc) {
      mainWindow.photoFolderOption = argv[++i];
    } else if (a == "-root" || a == "--root") {
      root = true;
    } else {
      std::fprintf(stderr, "velloria: unknown argument %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (!host && !root) {
    if (const char* fromHost = std::getenv("XSCREENSAVER_WINDOW")) ParseWindowId(fromHost, &host);
  }
  platform::Display& display = platform::DefaultDisplay();
  if (root) host = display.RootWindowId();
  if (root && !host) {
    std::fprintf(stderr, "velloria: no root window on this display\n");
    return 1;
  }
  display.QuitOnTerminateSignal();
  if (host) mainWindow.UseExistingWindow(host);

  mainWindow.noCaption = true;
  mainWindow.fixedFrame = true;
  mainWindow.backgroundColor = 0xFFFFFF;
  // A window that cannot be made is a failure, and says so in the exit status.
  if (!mainWindow.Create("Velloria Grafitel", "OWindow", 800, 600, 1)) return 1;
  mainWindow.SetTickInterval(1);
  mainWindow.Show();
  return mainWindow.Run();
}
