/*
 * Makes uniquely named scratch folders and registers each for removal; ScratchDir makes its folder
 * once and hands out the same one afterwards.
 */
#include "tests/support/paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

std::string MakeScratchFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so path then holds the real name.
  if (!mkdtemp(&path[0])) {
    std::fprintf(stderr, "cannot make the test folder %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(1);
  }
  RemoveWhenTheProcessEnds(path);
  return path;
}

std::string ScratchDir() {
  static const std::string dir = MakeScratchFolder("velloria-test");
  return dir;
}
