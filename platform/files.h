// Files and folders, in the few forms the programs need.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Names of the entries of `folder` whose name ends in `extension` (".clp"),
// compared without regard to case, in the order the system lists them.
// An unreadable or missing folder gives an empty list.
std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension);

// The real path of the running executable ("" when the system cannot tell).
std::string ExecutablePath();

}  // namespace platform
