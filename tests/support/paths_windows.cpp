/*
 * Makes scratch folders by turning a unique temporary file name into a directory, and registers
 * each for removal.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/paths.h"

// Just the first three characters of prefix reach the name: "velloria-test" gives "vel".
std::string MakeScratchFolder(const std::string& prefix) {
  char base[MAX_PATH + 1], name[MAX_PATH + 1];
  // The unique name the system made, as a folder.
  if (!GetTempPathA(sizeof base, base) || !GetTempFileNameA(base, prefix.substr(0, 3).c_str(), 0, name) ||
      !DeleteFileA(name) || !CreateDirectoryA(name, nullptr)) {
    std::fprintf(stderr, "cannot make a test folder in the temporary folder (error %lu)\n", GetLastError());
    std::exit(1);
  }
  std::string path = name;
  // Paths joined with "/" then keep one kind of separator.
  for (char& c : path)
    if (c == '\\') c = '/';
  RemoveWhenTheProcessEnds(path);
  return path;
}

std::string ScratchDir() {
  static const std::string dir = MakeScratchFolder("velloria-test");
  return dir;
}
