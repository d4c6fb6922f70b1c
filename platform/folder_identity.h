// What makes a folder the same folder whatever path, link or junction leads
// to it: the device and inode, or on Windows the volume and file index.
// Used by the listings in file_listing.cpp to visit each folder once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace platform {

using FolderIdentity = std::pair<std::uint64_t, std::uint64_t>;

// False when `path` names no folder that can be looked at.
bool IdentifyFolder(const std::string& path, FolderIdentity* identity);

}  // namespace platform
