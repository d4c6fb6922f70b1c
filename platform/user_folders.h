// The places a desktop keeps per-user files, and where this program lies.
#pragma once

#include <string>

namespace platform {

// The user's settings folder: $XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config. "" when there is no home folder to be found.
std::string UserConfigFolder();
// The user's data folder: $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string UserDataFolder();

// `path` with the system's own variable references expanded as its shell
// expands them (%USERPROFILE%\Pictures on Windows); unchanged where the
// system has no such form (a home folder's ~/ is the caller's).
std::string ExpandSystemVariables(const std::string& path);

// True when `path` names an existing file or folder (symbolic links followed).
bool PathExists(const std::string& path);
// True when `path` names an existing folder (symbolic links followed).
bool IsFolder(const std::string& path);

}  // namespace platform
