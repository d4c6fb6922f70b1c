// velloria_setup: the screen saver's settings window.
#include <cstdio>
#include <string>

#include "framework/data_folders.h"
#include "framework/option_table.h"
#include "setup/main_window.h"
#include "setup/window_layout.h"

namespace {
// Constructed before main runs, even for --help, and alive until after main returns.
OSetupWindow mainWindow;

const char kUsage[] =
    "usage: velloria_setup [--data DIR]\n"
    "\n"
    "The settings of the screen saver: drawing speed, contrast, pencil type and\n"
    "colour, and the folder of photos to draw. They are saved when the window\n"
    "closes (close button, Enter or Escape). Drag the window by its top band.\n"
    "A settings file that does not read to its end, or is larger than 1 MiB, is\n"
    "kept as velloria.ini.bak before it is saved over.\n"
    "\n"
    "Started in a data folder (one that holds intro.clp, clp/ or sclps/), it reads\n"
    "its skins from sclps/ there and writes velloria.ini there. Anywhere else it\n"
    "uses the skins installed with it and writes\n"
    "$XDG_CONFIG_HOME/velloria/velloria.ini (~/.config/velloria/velloria.ini).\n"
    "\n"
    "  --data DIR   use DIR as the data folder, whatever the current folder\n"
    "  --version    print the version and end\n";
}  // namespace

int main(int argc, char** argv) {
  std::string dataFolder;
  const OOptionsRead read = ReadOptions(argc, argv, {"--help", "-h"}, {{{"--data", "-data"}, true, [&](const char* v) {
                                                                          dataFolder = v;
                                                                          return std::string();
                                                                        }}});
  if (read.outcome == OOptionsRead::Outcome::Help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (read.outcome == OOptionsRead::Outcome::Version) {
    std::puts("velloria_setup " VELLORIA_VERSION);
    return 0;
  }
  if (read.outcome != OOptionsRead::Outcome::Done) {
    std::fprintf(stderr, "velloria_setup: unknown argument %s; see --help\n", read.argument.c_str());
    return 2;
  }
  mainWindow.folders = FindDataFolders(dataFolder);
  mainWindow.noCaption = true;
  mainWindow.fixedFrame = true;
  mainWindow.backgroundColor = 0x000000;
  // A window that cannot be made is a failure, and says so in the exit status.
  // The window's class (WM_CLASS on X11) is the one its desktop entry names
  // (StartupWMClass), so that a taskbar puts it under the entry's icon.
  if (!mainWindow.Create("Velloria grafitel setup", "velloria_setup", kWindowWidth, kWindowHeight, 1)) return 1;
  mainWindow.SetTickInterval(1);
  mainWindow.Show();
  const int code = mainWindow.Run();
  return mainWindow.settingsSaved ? code : 1;
}
