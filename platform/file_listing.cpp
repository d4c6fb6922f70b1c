// Listing files by their extension, the same on every system: the standard
// library walks the folders; only a folder's identity comes from the system.
// Paths and names are UTF-8 here as everywhere in the programs (the Windows
// programs run with UTF-8 as their code page).
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/files.h"
#include "platform/folder_identity.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `name` is longer than `ending` and ends with it, compared without regard
// to ASCII case.
bool EndsWithCaseless(const std::string& name, const std::string& ending) {
  if (name.size() <= ending.size()) return false;
  const std::size_t at = name.size() - ending.size();
  for (std::size_t i = 0; i < ending.size(); ++i)
    if (AsciiLower(name[at + i]) != AsciiLower(ending[i])) return false;
  return true;
}

bool EndsWithAny(const std::string& name, const std::vector<std::string>& extensions) {
  for (const std::string& extension : extensions)
    if (EndsWithCaseless(name, extension)) return true;
  return false;
}

// Calls `visit` with the name and (links followed) status of each entry of
// `folder` but "." and "..". An unreadable folder has no entries; one that
// fails midway ends there.
template <typename Visit>
void ForEachEntry(const std::string& folder, Visit visit) {
  std::error_code error;
  for (fs::directory_iterator it(fs::u8path(folder), error), end; !error && it != end; it.increment(error)) {
    std::string name;
    try {
      name = it->path().filename().u8string();
    } catch (const std::exception&) {
      continue;  // a Windows name that is no valid UTF-16
    }
    std::error_code statusError;
    visit(name, it->status(statusError));
  }
}

}  // namespace

std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  ForEachEntry(folder, [&](const std::string& name, const fs::file_status& status) {
    if (!fs::is_directory(status) && EndsWithCaseless(name, extension)) names.push_back(name);
  });
  return names;
}

std::vector<std::string> ListFilesRecursively(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> paths;
  std::set<FolderIdentity> visited;
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    const std::string dirPath = std::move(pending.back());
    pending.pop_back();
    FolderIdentity identity;
    if (!IdentifyFolder(dirPath, &identity) || !visited.insert(identity).second) continue;
    ForEachEntry(dirPath, [&](const std::string& name, const fs::file_status& status) {
      if (name[0] == '.') return;
      std::string path = dirPath + "/" + name;
      if (fs::is_directory(status))
        pending.push_back(std::move(path));
      else if (fs::is_regular_file(status) && EndsWithAny(name, extensions))
        paths.push_back(std::move(path));
    });
  }
  return paths;
}

}  // namespace platform
