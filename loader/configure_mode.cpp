// Configure mode: the settings program, waited for.
#include <cstdio>

#include "loader/loader.h"
#include "platform/process.h"

void ConfigureMode(Loader& loader) {
  if (loader.settingsCommand.empty()) return;
  const std::vector<std::string> argv = platform::SplitCommandLine(loader.settingsCommand);
  const int pid = argv.empty() ? 0 : platform::StartProcess(argv, platform::FolderOf(argv[0]));
  if (!pid) {
    std::fprintf(stderr, "grafitel: cannot start %s\n", loader.settingsCommand.c_str());
    return;
  }
  // A termination signal ends the wait; the settings window stays open for
  // its user, who closes it (and saves) as usual.
  platform::Event event;
  while (!platform::ProcessEnded(pid, 10))
    if (loader.display->PeekEvent(&event) && event.kind == platform::EventKind::Quit) return;
}
