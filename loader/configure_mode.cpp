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
  while (!platform::ProcessEnded(pid, 10)) {
  }
}
