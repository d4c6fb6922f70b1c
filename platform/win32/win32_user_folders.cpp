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

// Settings and the user's own pictures side by side, in the roaming
// profile: %APPDATA%\velloria\velloria.ini and %APPDATA%\velloria\clp\.
std::string UserConfigFolder() { return AbsoluteFromVariable("APPDATA"); }
std::string UserDataFolder() { return UserConfigFolder(); }

// Through the wide call: the narrow one counts its result in characters
// where the code page (UTF-8) needs bytes.
std::string ExpandSystemVariables(const std::string& path) {
  if (path.find('%') == std::string::npos) return path;
  auto wide = [](const std::string& text) {
    std::wstring out(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
    return out;
  };
  const std::wstring in = wide(path);
  const DWORD needed = ExpandEnvironmentStringsW(in.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::wstring expanded(needed, L'\0');
  if (ExpandEnvironmentStringsW(in.c_str(), expanded.data(), needed) != needed) return path;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, expanded.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return path;
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, expanded.c_str(), -1, out.data(), bytes, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(bytes) - 1);
  return out;
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
