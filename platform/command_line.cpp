// Command lines and program paths, the same on every system.
#include "platform/process.h"

namespace platform {

// Quotes group but do not split: a"b c"d is the one argument ab cd. An unclosed quote runs to the
// end of the line.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  // inArgument is kept apart from current so that "" still yields an empty argument.
  bool inArgument = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A backslash is special only before a quote; elsewhere it stays, as in C:\dir.
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      current.push_back('"');
      inArgument = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current.push_back(c);
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(current);
  return args;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  // The root keeps its slash: "/x" gives "/", not an empty string.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace platform
