// The per-user folders of a Windows profile.
#include "platform/user_folders.h"

#include <windows.h>

#include <cstdlib>

namespace platform {
namespace {

// An absolute path from the variable, with forward slashes like every path
// the programs build; "" when unset or relative.
std::string AbsoluteFromVariable(const char* variable) {
  const char* value = std::getenv(variable);
  if (!value || !((value[0] && value[1] == ':') || (value[0] == '\\' && value[1] == '\\'))) return std::string();
  std::string path = value;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

std::string UserConfigFolder() { return AbsoluteFromVariable("APPDATA"); }
std::string UserDataFolder() {
  const std::string local = AbsoluteFromVariable("LOCALAPPDATA");
  return local.empty() ? UserConfigFolder() : local;
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace platform
