// Files and folders, in the few forms the programs need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Names of the entries of `folder` whose name ends in `extension` (".clp"),
// compared without regard to case, in the order the system lists them.
// An unreadable or missing folder gives an empty list.
std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension);

// Paths (folder + "/" + relative path) of the files below `folder`, its
// subfolders included, whose names end in one of `extensions` (compared
// without regard to case). Hidden entries (names starting with ".") are
// passed over; symbolic links are followed, each folder visited once.
std::vector<std::string> ListFilesRecursively(const std::string& folder, const std::vector<std::string>& extensions);

// The user's home folder from HOME ("" when unset).
std::string HomeFolder();

// The real path of the running executable ("" when the system cannot tell).
std::string ExecutablePath();

}  // namespace platform

namespace platform {

// Whether `path` names a regular file (after following symbolic links).
bool IsRegularFile(const std::string& path);

// Reads a whole file as raw bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* bytes);

// Writes the bytes to a temporary file beside `path` and renames it over
// `path`, so a failed write leaves the old file as it was.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

}  // namespace platform

namespace platform {
// Creates a folder (and its parents); true when it exists afterwards.
bool MakeDirectories(const std::string& path);

// Writes 0xRRGGBB pixels, row by row from the top, as a binary PPM for a
// person to look at.
bool WritePpm(const std::string& path, int width, int height, const std::uint32_t* pixels);
}  // namespace platform
