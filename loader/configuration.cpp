#include <cstdlib>
#include <filesystem>

#include "loader/loader.h"
#include "loader/profile.h"
#include "platform/files.h"

#ifndef VELLORIA_DATA_FROM_BIN
#define VELLORIA_DATA_FROM_BIN "../share/velloria"
#endif

void LocateConfiguration(Loader& loader, const std::string& executablePath) {
  const std::size_t slash = executablePath.find_last_of('/');
  loader.lookedFor.clear();
  if (executablePath.empty() || slash == std::string::npos || slash + 1 == executablePath.size()) {
    loader.configPath = "kestrune.ini";
    loader.section.clear();
    loader.folder.clear();
    loader.lookedFor.push_back(loader.configPath);
    return;
  }
  loader.folder = platform::FolderOf(executablePath);
  loader.configPath = executablePath.substr(0, slash + 1) + "kestrune.ini";
  loader.section = executablePath.substr(slash + 1, 259);
  loader.lookedFor.push_back(loader.configPath);
  // An installed loader stands in a bin/ folder shared with other programs,
  // where no file of ours belongs: with none beside it, it reads the one
  // installed with its data, found from its own folder as the programs find
  // theirs (../share/velloria/ on Linux), so the tree works wherever it is
  // installed or unpacked.
  const std::filesystem::path installedPath =
      std::filesystem::path(loader.folder + "/" VELLORIA_DATA_FROM_BIN "/kestrune.ini").lexically_normal();
  if (platform::IsRegularFile(loader.configPath) ||
      installedPath == std::filesystem::path(loader.configPath).lexically_normal())
    return;
  const std::string installed = installedPath.string();
  loader.lookedFor.push_back(installed);
  if (platform::IsRegularFile(installed)) loader.configPath = installed;
}

bool ConfigurationFound(const Loader& loader) { return platform::IsRegularFile(loader.configPath); }

std::uint32_t BackgroundColor(const Loader& loader) {
  const std::string text = ReadProfileString(loader.configPath, loader.section, "BkColor", "0");
  // A Windows colour value: red in the lowest byte.
  const auto value = static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

platform::WindowDesc LoaderWindow(const Loader& loader, int width, int height) {
  platform::WindowDesc desc;
  desc.title = loader.section;
  desc.className = kLoaderClass;
  desc.width = width;
  desc.height = height;
  desc.background = BackgroundColor(loader);
  desc.caption = false;
  return desc;
}
