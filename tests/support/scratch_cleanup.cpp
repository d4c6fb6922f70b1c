// Removal of the tests' scratch folders when the test process ends, shared
// by the Linux and the Windows builds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

// A test may leave a folder it made read-only: give the owner back the right
// to empty each folder before removing it.
void RemoveTree(const fs::path& root) {
  std::error_code error;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, error);
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error))
    if (it->is_directory(error) && !it->is_symlink(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(root, error);
  if (error)
    std::fprintf(stderr, "could not remove the test folder %s: %s\n", root.string().c_str(), error.message().c_str());
}

struct MadeFolders {
  // A forked child that exits normally must not remove its parent's folders.
  const int owner = getpid();
  std::vector<std::string> folders;
  ~MadeFolders() {
    if (getpid() != owner) return;
    const char* keep = std::getenv("VELLORIA_KEEP_TEST_FILES");
    for (const std::string& folder : folders) {
      if (keep && std::strcmp(keep, "1") == 0)
        std::fprintf(stderr, "kept the test folder %s\n", folder.c_str());
      else
        RemoveTree(folder);
    }
  }
};

}  // namespace

void RemoveWhenTheProcessEnds(const std::string& folder) {
  static MadeFolders made;
  made.folders.push_back(folder);
}
