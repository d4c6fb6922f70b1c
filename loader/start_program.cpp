#include <cstdio>

#include "loader/loader.h"

int StartConfiguredProgram(const Loader& loader, const std::string& commandLine, platform::ChildLifetime lifetime) {
  const platform::ProgramCommand command = platform::ParseProgramCommand(commandLine, loader.folder);
  const int pid = command.argv.empty() ? 0 : platform::StartProcess(command.argv, command.folder, lifetime);
  if (!pid) std::fprintf(stderr, "grafitel: cannot start %s\n", commandLine.c_str());
  return pid;
}
