#include <cstdlib>

#include "loader/loader.h"
#include "loader/profile.h"

void LocateConfiguration(Loader& loader, const std::string& executablePath) {
  const std::size_t slash = executablePath.find_last_of('/');
  if (executablePath.empty() || slash == std::string::npos || slash + 1 == executablePath.size()) {
    loader.configPath = "kestrune.ini";
    loader.section.clear();
    loader.folder.clear();
    return;
  }
  loader.folder = platform::FolderOf(executablePath);
  loader.configPath = executablePath.substr(0, slash + 1) + "kestrune.ini";
  loader.section = executablePath.substr(slash + 1, 259);
}

std::uint32_t BackgroundColor(const Loader& loader) {
  const std::string text = ReadProfileString(loader.configPath, loader.section, "BkColor", "0");
  // A Windows colour value: red in the lowest byte.
  const auto value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}
