// velloria-idle: the screen saver for a GNOME session, which has no idle
// daemon that starts a program. Started with the session (see --enable), it
// starts the renderer when the session has been idle for a while and makes
// sure the renderer ends at the next input.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "idle/watcher.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace {

// The default of 300 and the range 1..86400 are typed out here, so a change to WatchOptions or to
// the check in main has to be repeated in this text.
const char kUsage[] =
    "usage: velloria-idle [--timeout SECONDS] [--detach]\n"
    "       velloria-idle --enable | --disable\n"
    "\n"
    "Watches a GNOME session's idle time (org.gnome.Mutter.IdleMonitor on the\n"
    "session bus, which honours the session's idle inhibitors: a video that\n"
    "plays keeps the saver away) and starts the renderer, velloria, when the\n"
    "session has been idle for SECONDS (300); the next key, click or pointer\n"
    "move ends it. One watcher runs a session; nothing starts while GNOME's\n"
    "own shield (its lock, its fade to blank) is up. SIGTERM, SIGINT and SIGHUP\n"
    "end the watcher and the renderer.\n"
    "\n"
    "  --timeout SECONDS  the idle time before the saver starts (1..86400)\n"
    "  --detach           go on apart from the terminal it was started from\n"
    "  --enable           start the watcher with each login (an autostart entry\n"
    "                     in ~/.config/autostart/) and in this session now\n"
    "  --disable          remove that entry and end this session's watcher\n"
    "  --version          print the version and end\n"
    "\n"
    "The renderer is the velloria beside this program, else the one on PATH.\n";

// Status 2 keeps command line mistakes apart from the 1 that WatchSession, EnableWatcher and
// DisableWatcher return on failure. It only hands the status back; main has to return it.
int Usage(const char* problem) {
  std::fprintf(stderr, "velloria-idle: %s; see --help\n", problem);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  WatchOptions options;
  bool detach = false;
  // Needed twice: its folder locates the renderer and the installed entry, and EnableWatcher
  // starts this same path again with --detach.
  std::string self = platform::ExecutablePath();
  if (self.empty()) self = argv[0];
  const std::string folder = platform::FolderOf(self);
  // Arguments act in the order given, so --help prints only if nothing before it was refused. A
  // repeated --timeout overwrites the earlier one.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::puts("velloria-idle " VELLORIA_VERSION);
      return 0;
    } else if (a == "--enable" || a == "--disable") {
      // A --timeout given along with --enable could not take effect, since EnableWatcher starts
      // the watcher with --detach alone.
      if (args.size() != 1) return Usage("--enable and --disable take nothing else");
      return a == "--enable" ? EnableWatcher(self, folder + "/" VELLORIA_DATA_FROM_BIN "/velloria-idle.desktop")
                             : DisableWatcher();
    } else if (a == "--timeout" && i + 1 < args.size()) {
      char* end = nullptr;
      const long seconds = std::strtol(args[++i].c_str(), &end, 10);
      // "90s" stops strtol at the "s", so *end is not zero and the value is refused; a number too
      // large for long is clamped and fails the range. The upper bound also keeps WatchSession's
      // milliseconds within 32 bits: 86400 * 1000 = 86,400,000.
      if (args[i].empty() || *end || seconds < 1 || seconds > 86400)
        return Usage("--timeout takes whole seconds from 1 to 86400");
      options.timeoutSeconds = static_cast<int>(seconds);
    } else if (a == "--detach") {
      detach = true;
    } else {
      return Usage(("unknown option " + a).c_str());
    }
  }
  const std::string beside = folder + "/velloria";
  options.renderer = {platform::IsRegularFile(beside) ? beside : "velloria"};
  // Comes after the whole command line is checked, so usage errors are printed before the terminal
  // is left.
  if (detach) platform::LeaveTerminal();
  return WatchSession(options);
}
