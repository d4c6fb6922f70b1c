// Finding the program a configured command line names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "platform/process.h"

namespace platform {
namespace {

// Follows symbolic links, so a link to a program counts. A folder usually has its execute bit set
// too and would pass the access check alone, hence the test for a regular file.
bool IsProgram(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string CurrentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Only puts the current folder in front: "./a" in /home becomes "/home/./a", with no dots or links
// resolved.
std::string Absolute(const std::string& path) {
  return path.empty() || path[0] == '/' ? path : CurrentFolder() + "/" + path;
}

// The folders of PATH, in order; an empty entry is the current folder.
std::vector<std::string> PathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  if (!path) return folders;
  const std::string list = path;
  // "/bin::/usr/bin" gives /bin, the current folder and /usr/bin. The last entry is added before
  // the loop ends, so a trailing colon, or a PATH that is set but empty, also yields the current
  // folder; an unset PATH yields no folders.
  for (std::size_t from = 0;;) {
    const std::size_t colon = list.find(':', from);
    const std::string folder = list.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    folders.push_back(folder.empty() ? CurrentFolder() : folder);
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  return folders;
}

std::string FirstProgramIn(const std::vector<std::string>& folders, const std::string& name) {
  for (const std::string& folder : folders) {
    const std::string candidate = folder + "/" + name;
    if (IsProgram(candidate)) return Absolute(candidate);
  }
  return std::string();
}

// The program a name stands for, as an absolute path; "" when none.
std::string FindProgram(const std::string& name, const std::string& besideFolder) {
  if (name.empty()) return std::string();
  // A name with a slash is a path already: it is tested as it stands and not searched for.
  if (name.find('/') != std::string::npos) return IsProgram(name) ? Absolute(name) : std::string();
  std::vector<std::string> folders;
  if (!besideFolder.empty()) folders.push_back(besideFolder);
  folders.push_back(CurrentFolder());
  for (std::string& folder : PathFolders()) folders.push_back(std::move(folder));
  return FirstProgramIn(folders, name);
}

}  // namespace

std::string FindProgramOnPath(const std::string& name) {
  return name.empty() || name.find('/') != std::string::npos ? std::string() : FirstProgramIn(PathFolders(), name);
}

ProgramCommand ParseProgramCommand(const std::string& line, const std::string& besideFolder) {
  ProgramCommand command;
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return command;
  std::string name, found, rest;
  if (line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    name = line.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
    found = FindProgram(name, besideFolder);
    rest = close == std::string::npos ? std::string() : line.substr(close + 1);
  } else {
    // Unquoted: the text up to the first blank, then up to the second, and
    // so on, until one of them names a program.
    for (std::size_t end = start;;) {
      // The shortest prefix that names a program wins. For "/opt/my app/run -x", "/opt/my" is
      // tried first, then "/opt/my app/run"; if that is a program, " -x" is left for the
      // arguments.
      end = line.find_first_of(" \t", end + 1);
      name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      found = FindProgram(name, besideFolder);
      if (!found.empty() || end == std::string::npos) {
        rest = end == std::string::npos ? std::string() : line.substr(end);
        break;
      }
    }
  }
  if (found.empty()) return command;
  command.argv.push_back(found);
  for (std::string& argument : SplitCommandLine(rest)) command.argv.push_back(std::move(argument));
  // Taken from the name as written, not from the path found, so a bare name leaves the folder
  // empty even when the search found it.
  command.folder = FolderOf(name);
  return command;
}

}  // namespace platform
