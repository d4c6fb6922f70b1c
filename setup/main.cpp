// velloria_setup: the screen saver's settings window.
#include <cstdio>
#include <cstring>

#include "setup/main_window.h"

namespace {
OSetupWindow mainWindow;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::puts(
          "usage: velloria_setup\n"
          "\n"
          "The settings of the screen saver: drawing speed, contrast, pencil type and\n"
          "colour. Run it in the data folder: it reads its skins from sclps/ and\n"
          "writes velloria.ini when it closes (close button, Enter or Escape).\n"
          "Drag the window by its top band.");
      return 0;
    }
  }
  mainWindow.noCaption = true;
  mainWindow.fixedFrame = true;
  mainWindow.backgroundColor = 0x000000;
  // A window that cannot be made is a failure, and says so in the exit status.
  if (!mainWindow.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1)) return 1;
  mainWindow.SetTickInterval(1);
  mainWindow.Show();
  const int code = mainWindow.Run();
  return mainWindow.settingsSaved ? code : 1;
}
