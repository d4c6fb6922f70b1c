// grafitel: the screen-saver loader. Runs the renderer full screen and
// stops it on input, starts the settings program, or paints a preview.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loader/loader.h"
#include "loader/profile.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

const char kUsage[] =
    "usage: grafitel [/s | /c | /p WINDOW | /a]\n"
    "\n"
    "  /s, nothing   run the screen saver (\"EXE\") full screen; any key, button\n"
    "                or mouse move of more than 2 pixels stops it\n"
    "  /c            start the settings program (\"EXESettings\") and wait for it\n"
    "  /p WINDOW     paint the preview picture (\"Bitmap\", a .bmp) into a child\n"
    "                of that X window (decimal or 0x hexadecimal)\n"
    "  /a            change password: nothing\n"
    "\n"
    "Configuration: kestrune.ini beside this program, else the one installed\n"
    "with the data (../share/velloria/kestrune.ini from this program's folder),\n"
    "in the section named after the program's file name, keys EXE, EXESettings,\n"
    "Bitmap and BkColor (hexadecimal, red in the lowest byte). SIGTERM, SIGINT\n"
    "and SIGHUP end a run as input does. The exit status is always 0.\n"
    "A run or preview started while a run covers the screen ends at once, and\n"
    "a configured program that is this loader itself is not started; a loader\n"
    "started by a loader starts nothing.\n"
    "GRAFITEL_DEBUG=1 in the environment says on stderr why a run stopped.\n"
    "Any other text runs the screen saver, as /s does; only --help (-h) and\n"
    "--version print and end.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Any text the loader does not know runs the screen saver, as the Screen
  // Saver dialog's own command lines expect; these two print and end.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--version") {
    std::puts("grafitel " VELLORIA_VERSION);
    return 0;
  }
  Loader loader;
  loader.command = ParseLoaderCommand(args);
  const LoaderMode mode = loader.command.mode;
  // A loader that a loader started (through EXE, a script or a copy that
  // names the first) starts nothing: two loaders that name each other would
  // start each other without end, with or without a display to see it on.
  const bool startsPrograms = mode == LoaderMode::Run || mode == LoaderMode::Configure;
  if (startsPrograms && std::getenv(kStartedByLoader)) {
    std::fputs("grafitel: started by another screen-saver loader: it starts nothing\n", stderr);
    return 0;
  }
  platform::SetVariableForChildren(kStartedByLoader, "1");
  const std::unique_ptr<platform::HostDisplay> display = platform::OpenHostDisplay();
  loader.display = display.get();
  // Its programs draw where it watches the input.
  platform::PassDisplayToChildren(*loader.display);
  // SIGTERM, SIGINT and SIGHUP become a quit: a run then stops its renderer
  // and puts the desktop back as it does on input.
  loader.display->QuitOnTerminateSignal();
  if (loader.display->FindTopLevelWindow(kLoaderClass, kLoaderClass)) return 0;
  // A second screen saver would fight the first for the input and outlive
  // its stop; a preview has no place while a screen saver runs. The claim is
  // taken before the cover exists: of two runs started at once, one runs.
  const bool anotherRun =
      loader.display->FindTopLevelWindowWithRole(kLoaderClass, kCoverRole) ||
      (mode == LoaderMode::Run ? !loader.display->ClaimRun(kRunClaim) : loader.display->RunClaimed(kRunClaim));
  if ((mode == LoaderMode::Run || mode == LoaderMode::Preview) && anotherRun) {
    std::fputs("grafitel: a screen saver already covers the screen\n", stderr);
    return 0;
  }
  // The executable's own path from the system: the first argument may be a
  // bare name found on PATH.
  std::string self = platform::ExecutablePath();
  if (self.empty() && argc > 0) self = argv[0];
  LocateConfiguration(loader, self);
  if (!ConfigurationFound(loader) && loader.command.mode != LoaderMode::ChangePassword) {
    std::string places;
    for (const std::string& place : loader.lookedFor) places += (places.empty() ? "" : ", ") + place;
    std::fprintf(stderr, "grafitel: no configuration to read: looked for %s\n", places.c_str());
  }
  const std::string bitmap = ReadProfileString(loader.configPath, loader.section, "Bitmap", "");
  if (bitmap.empty())
    loader.picture = DefaultPreviewPicture();
  else
    LoadBmp(bitmap, &loader.picture);
  loader.runCommand = ReadProfileString(loader.configPath, loader.section, "EXE", "");
  loader.settingsCommand = ReadProfileString(loader.configPath, loader.section, "EXESettings", "");
  switch (loader.command.mode) {
    case LoaderMode::Configure: ConfigureMode(loader); break;
    case LoaderMode::Preview: PreviewMode(loader); break;
    case LoaderMode::Run: RunMode(loader); break;
    case LoaderMode::ChangePassword: break;
  }
  return 0;
}
