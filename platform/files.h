// Files and folders, in the few forms the programs need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Names of the entries of `folder` (folders left out) whose name ends in
// `extension` (".clp"), compared without regard to case, in the order the
// system lists them.
// An unreadable or missing folder gives an empty list.
std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension);

// Paths (folder + "/" + relative path) of the files below `folder`, its
// subfolders included, whose names end in one of `extensions` (compared
// without regard to case). Hidden entries (names starting with ".") are
// passed over; symbolic links are followed, each folder visited once.
std::vector<std::string> ListFilesRecursively(const std::string& folder, const std::vector<std::string>& extensions);

// The user's home folder: HOME, else the password database's entry ("" when neither).
std::string HomeFolder();

// The real path of the running executable ("" when the system cannot tell).
std::string ExecutablePath();

}  // namespace platform

namespace platform {

// Whether `path` names a regular file (after following symbolic links).
bool IsRegularFile(const std::string& path);

// What `path` names, after following symbolic links.
enum class PathKind { Missing, Folder, Other };
PathKind KindOfPath(const std::string& path);

// Reads a whole file as raw bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* bytes);

// What a save may do when the folder takes no temporary file.
enum class InPlace {
  Never,  // the save fails and the file stays as it was
  // A folder the user may not write to (permission): the file itself is
  // rewritten, when the user may write that. Never when the disk or its
  // table of files is full, where a cut-short rewrite would lose the file.
  WhenFolderLocked,
};

// Writes the bytes as the whole content of `path`, the one way every program
// and tool saves a file:
// - a symbolic link is followed, and its final target is what gets written;
// - an existing regular file is replaced atomically (a temporary file beside
//   it, then a rename), keeping its permission bits; a new file gets the
//   usual permissions under the umask;
// - when no temporary file can be made in the folder, `inPlace` says what
//   happens (on Windows the save then fails);
// - anything but a regular file (a folder, a device, a FIFO) is left alone
//   and the write fails.
// On failure `error` (when given) says why, with the system's reason, and
// the old content stays.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error = nullptr,
                        InPlace inPlace = InPlace::Never);

// Copies the file `from` to `to` the way WriteFileReplacing saves (a
// temporary file beside `to`, renamed over it), a piece at a time, so that
// a file of any size is copied whole or not at all.
bool CopyFileReplacing(const std::string& from, const std::string& to, std::string* error = nullptr);

// A file written by someone else (a library that takes a file name) under a
// temporary name beside its final place, and put there whole at the end or
// not at all: an interrupted or failed write leaves the target as it was.
// Links are followed and permissions kept as WriteFileReplacing does.
class FileInProgress {
 public:
  FileInProgress() = default;
  FileInProgress(const FileInProgress&) = delete;
  FileInProgress& operator=(const FileInProgress&) = delete;
  ~FileInProgress() { Discard(); }

  // Makes the empty temporary file beside `path`; false (with `error`) when
  // the folder takes no new file or `path` names something other than a
  // regular file.
  bool Begin(const std::string& path, std::string* error);
  // The name to write to, while begun.
  const std::string& TemporaryPath() const { return temp_; }
  // Gives the written file its permissions, flushes it to disk and renames
  // it over the target; the temporary file is removed on failure.
  bool Commit(std::string* error);
  // Removes the temporary file (nothing when none is left).
  void Discard();

 private:
  std::string target_, temp_;
  unsigned mode_ = 0;
  int owner_ = -1, group_ = -1;  // an existing target's, given back to the new file
};

}  // namespace platform

namespace platform {
// True when the user may make files in `folder` (tried, not guessed from
// attributes, where the system's own rules decide).
bool FolderWritable(const std::string& folder);

// Creates a folder (and its parents); true when it exists afterwards.
bool MakeDirectories(const std::string& path);

// Writes 0xRRGGBB pixels, row by row from the top, as a binary PPM for a
// person to look at.
bool WritePpm(const std::string& path, int width, int height, const std::uint32_t* pixels);
}  // namespace platform
