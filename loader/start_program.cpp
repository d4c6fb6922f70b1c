#include <cstdio>

#include "loader/loader.h"

int StartConfiguredProgram(const Loader& loader, const std::string& commandLine, platform::ChildLifetime lifetime) {
  const int pid = platform::StartCommandLine(commandLine, loader.folder, lifetime);
  if (!pid) std::fprintf(stderr, "grafitel: cannot start %s\n", commandLine.c_str());
  return pid;
}
