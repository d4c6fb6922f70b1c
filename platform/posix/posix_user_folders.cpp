#include "platform/user_folders.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/files.h"

namespace platform {
namespace {

// A relative value in one of these variables is to be ignored, so the
// programs never write below whatever folder they were started in.
std::string FromVariableOrHome(const char* variable, const char* belowHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const std::string home = HomeFolder();
  return home.empty() ? home : home + "/" + belowHome;
}

}  // namespace

std::string UserConfigFolder() { return FromVariableOrHome("XDG_CONFIG_HOME", ".config"); }
std::string UserDataFolder() { return FromVariableOrHome("XDG_DATA_HOME", ".local/share"); }

std::string ExpandSystemVariables(const std::string& path) { return path; }

bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
