// velloria: the full-screen pencil-sketch screen saver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/data_folders.h"
#include "framework/option_table.h"
#include "framework/printable_name.h"
#include "framework/settings.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "renderer/desk.h"
#include "renderer/main_window.h"
#include "renderer/pencil_option.h"
#include "renderer/playlist.h"

namespace {

const char kUsage[] =
    "usage: velloria [-window-id ID | -root] [--data DIR] [-photos DIR]\n"
    "                [-speed N] [-contrast N] [-pencil graphite|random|RRGGBB]\n"
    "                [-show-date]\n"
    "\n"
    "Redraws pictures (.clp files) and the photos of the photo folder as pencil\n"
    "sketches, one after another, until a key or a mouse button is pressed.\n"
    "Every monitor gets a sketch of its own, each from another picture.\n"
    "\n"
    "Started in a data folder (one that holds intro.clp, clp/ or sclps/), it reads\n"
    "clp/*.clp, intro.clp and velloria.ini there. Anywhere else it shows the\n"
    "pictures installed with it and those of $XDG_DATA_HOME/velloria/clp/\n"
    "(~/.local/share), with the settings of $XDG_CONFIG_HOME/velloria/velloria.ini\n"
    "(~/.config).\n"
    "\n"
    "  --data DIR      use DIR as the data folder, whatever the current folder\n"
    "  -photos DIR     add the photos below DIR (subfolders too): JPEG, PNG, HEIC,\n"
    "                  AVIF and WebP;\n"
    "                  without it, the PhotoFolder setting of velloria.ini, or\n"
    "                  else imageDirectory of ~/.xscreensaver, names the folder\n"
    "  -window-id ID   draw into an existing window (decimal or 0x hexadecimal),\n"
    "                  as a screen-saver daemon asks; XSCREENSAVER_WINDOW in the\n"
    "                  environment does the same. The host then owns the input:\n"
    "                  the program ends on SIGTERM.\n"
    "  -root           draw into the screen saver's window when XSCREENSAVER_WINDOW\n"
    "                  names one, else into the root window\n"
    "  -speed N        drawing speed 30..100 for this run (over velloria.ini)\n"
    "  -contrast N     contrast 24..32 for this run\n"
    "  -pencil P       graphite, random (a colour per picture) or a colour RRGGBB\n"
    "  -show-date      write the date a photo was taken (its EXIF date) small in\n"
    "                  the corner while it is drawn, as ShowDate=1 in velloria.ini\n"
    "  --version       print the version and end\n"
    "\n"
    "On a Wayland session (WAYLAND_DISPLAY set) it covers every output, above all\n"
    "windows and panels, where the compositor offers the layer shell: a sketch of\n"
    "its own on each output, at the output's pixels. It then ends, as a\n"
    "screen-saver loader would end it, on any key or mouse button or a pointer\n"
    "move of more than 2 pixels. Other compositors get a full-screen window on\n"
    "each output.\n"
    "The session's idle daemon starts it, e.g.: swayidle -w timeout 300 velloria\n"
    "VELLORIA_PLATFORM=wayland, x11 or headless chooses the display outright.\n"
    "\n"
    "Exit status: 0 after input or SIGTERM, 255 when there is no picture, 1 when\n"
    "no window can be made (no X server or Wayland compositor, or a window id\n"
    "that does not exist) or the compositor goes away, 2 for a bad command line.\n";

OPlaylist playlist;

bool ParseWindowId(const char* text, platform::WindowId* id) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 0);
  if (!*text || *end || v == 0) return false;
  *id = v;
  return true;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "velloria: %s; see --help\n", problem.c_str());
  return 2;
}

// What the command line sets.
struct CommandLine {
  platform::WindowId host = 0;
  bool root = false;
  std::string dataFolder;
  std::optional<std::string> photoFolderOption;
  OSettingsOverrides overrides;
};

// The options, each under one dash (as screen-saver daemons write them) and
// under two.
std::vector<OOption> Options(CommandLine* c) {
  auto both = [](const char* name) { return std::vector<std::string>{name, std::string("-") + name}; };
  auto setting = [](const OIntSetting& s, const char* option, int* value) {
    return [&s, option, value](const char* v) {
      return ParseIntInRange(v, s.low, s.high, value) ? std::string() : std::string(option) + " wants " + s.RangeText();
    };
  };
  auto text = [](auto* to) {
    return [to](const char* v) {
      *to = v;
      return std::string();
    };
  };
  return {
      {both("-window-id"), true,
       [c](const char* v) {
         return ParseWindowId(v, &c->host) ? std::string() : std::string("not a window id: ") + v;
       }},
      {both("-data"), true, text(&c->dataFolder)},
      {both("-photos"), true, text(&c->photoFolderOption)},
      {both("-speed"), true, setting(kDrawSpeedSetting, "-speed", &c->overrides.drawSpeed)},
      {both("-contrast"), true, setting(kContrastSetting, "-contrast", &c->overrides.contrast)},
      {both("-pencil"), true,
       [c](const char* v) {
         return ParsePencilOption(v, &c->overrides.pencilType, &c->overrides.pencilColor)
                    ? std::string()
                    : std::string("-pencil wants graphite, random or RRGGBB");
       }},
      {both("-show-date"), false,
       [c](const char*) {
         c->overrides.showDate = true;
         return std::string();
       }},
      {both("-root"), false,
       [c](const char*) {
         c->root = true;
         return std::string();
       }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // The buffers of each picture come and go: their memory goes with them.
  platform::GiveLargeBlocksBackWhenFreed();
  CommandLine line;
  const OOptionsRead read = ReadOptions(argc, argv, {"--help", "-help", "-h"}, Options(&line));
  switch (read.outcome) {
    case OOptionsRead::Outcome::Done: break;
    case OOptionsRead::Outcome::Help: std::fputs(kUsage, stdout); return 0;
    case OOptionsRead::Outcome::Version: std::puts("velloria " VELLORIA_VERSION); return 0;
    case OOptionsRead::Outcome::Unknown: return Usage("unknown argument " + read.argument);
    case OOptionsRead::Outcome::NoValue: return Usage(read.argument + " needs a value");
    case OOptionsRead::Outcome::Refused: return Usage(read.message);
  }
  platform::WindowId& host = line.host;
  const bool root = line.root;
  const std::string& dataFolder = line.dataFolder;
  // A screen-saver daemon that covers the screen with a window of its own
  // names it in XSCREENSAVER_WINDOW: that window is the root the saver sees.
  // Drawing on the real root would leave the picture under the daemon's window.
  if (!host) {
    if (const char* fromHost = std::getenv("XSCREENSAVER_WINDOW")) ParseWindowId(fromHost, &host);
  }
  // Drawing into a window names an X11 one; otherwise a Wayland session's
  // own outputs are covered where its compositor answers.
  platform::SetDefaultDisplay(
      platform::OpenDisplay(host || root ? platform::DisplayChoice::X11First : platform::DisplayChoice::WaylandFirst));
  platform::Display& display = platform::DefaultDisplay();
  if (root && !host) {
    host = display.RootWindowId();
    if (!host) {
      std::fprintf(stderr, "velloria: no root window on this display\n");
      return 1;
    }
  }
  display.QuitOnTerminateSignal();

  if (!dataFolder.empty()) {
    const platform::PathKind kind = platform::KindOfPath(dataFolder);
    if (kind != platform::PathKind::Folder)
      std::fprintf(stderr, "velloria: --data %s: %s\n", PrintableName(dataFolder).c_str(),
                   kind == platform::PathKind::Missing ? "no such folder" : "not a folder");
  }
  const ODataFolders folders = FindDataFolders(dataFolder);
  playlist.SetFolders(folders.pictureFolders);
  // The windows open the display's windows when they are made: only once
  // main has chosen the display.
  ODesk desk(&playlist, [&](ORendererShared* shared) {
    auto window = std::make_unique<ORendererWindow>(shared);
    window->overrides = line.overrides;
    window->photoFolderOption = line.photoFolderOption;
    window->folders = folders;
    return window;
  });
  // A window that cannot be made is a failure, and says so in the exit status.
  if (!desk.Open(display, host)) return 1;
  const int code = desk.Run();
  // The picture reader may be stuck in a read that the kernel does not give
  // up (a stalled network share): it is not waited for. The window and the
  // server connection go first, so nothing of the program stays on the
  // screen, and the process ends without running static destructors.
  desk.shared.feed.End();
  platform::SetDefaultDisplay(nullptr);
  std::fflush(nullptr);
  std::_Exit(code);
}
