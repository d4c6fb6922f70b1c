#include "framework/data_folders.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace {

ODataFolders InFolder(const std::string& folder) {
  ODataFolders f;
  const std::string prefix = folder.empty() || folder == "." ? std::string() : folder + "/";
  f.settingsFile = prefix + "velloria.ini";
  f.introFile = prefix + "intro.clp";
  f.skinFolder = prefix + "sclps";
  f.pictureFolders = {prefix + "clp"};
  return f;
}

}  // namespace

bool IsDataFolder(const std::string& folder) {
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  for (const char* name : {"intro.clp", "clp", "sclps"})
    if (platform::PathExists(prefix + name)) return true;
  return false;
}

ODataFolders UserDataFolders(const std::string& installedData, const std::string& configHome,
                             const std::string& dataHome) {
  ODataFolders f = InFolder(installedData);
  f.pictureFolders.clear();
  if (!dataHome.empty()) f.pictureFolders.push_back(dataHome + "/velloria/clp");
  f.pictureFolders.push_back(installedData.empty() ? std::string("clp") : installedData + "/clp");
  // Without a home folder there is no place of the user's own: the settings
  // keep their defaults and are not saved anywhere.
  f.settingsFile = configHome.empty() ? std::string() : configHome + "/velloria/velloria.ini";
  f.settingsInUserFolder = !configHome.empty();
  return f;
}

bool IsPortableFolder(const std::string& folder) {
  return !platform::PathExists(folder + "/" + kInstalledMark) && platform::FolderWritable(folder);
}

ODataFolders FindDataFolders(const std::string& dataOption) {
  if (!dataOption.empty()) return InFolder(dataOption);
  const std::string executable = platform::ExecutablePath();
  std::string installed;
  if (!executable.empty()) {
    const std::string candidate = platform::FolderOf(executable) + "/" VELLORIA_DATA_FROM_BIN;
    if (IsDataFolder(candidate)) installed = candidate;
  }
  // Programs and data in one folder (the Windows folder): that folder decides,
  // whatever folder a program starts in, so that both programs always agree.
  if (!installed.empty() && std::string(VELLORIA_DATA_FROM_BIN) == ".") {
    if (IsPortableFolder(installed)) return InFolder(installed);
  } else if (IsDataFolder("")) {
    return ODataFolders();
  }
  return UserDataFolders(installed, platform::UserConfigFolder(), platform::UserDataFolder());
}

std::string ExpandHomeFolder(const std::string& path, const std::string& home) {
  if (home.empty()) return path;
  if (path == "~") return home;
  if (path.rfind("~/", 0) == 0) return home + path.substr(1);
  return path;
}
