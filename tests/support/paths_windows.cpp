#include <windows.h>

#include <string>

#include "tests/support/paths.h"

std::string ScratchDir() {
  static std::string dir = [] {
    char base[MAX_PATH + 1], name[MAX_PATH + 1];
    if (!GetTempPathA(sizeof base, base) || !GetTempFileNameA(base, "vel", 0, name)) return std::string(".");
    // The unique name the system made, as a folder.
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    std::string path = name;
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }();
  return dir;
}
