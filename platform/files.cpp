#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <climits>

namespace platform {

std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() <= extension.size()) continue;
    if (strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::string ExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  return std::string(buf);
}

}  // namespace platform
