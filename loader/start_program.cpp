#include <cstdio>

#include "loader/loader.h"

int StartConfiguredProgram(const Loader& loader, const std::string& commandLine, platform::ChildLifetime lifetime) {
  std::string why;
  const int pid = platform::StartCommandLine(commandLine, loader.folder, lifetime, &why);
  if (!pid) std::fprintf(stderr, "grafitel: cannot start %s: %s\n", commandLine.c_str(), why.c_str());
  return pid;
}
