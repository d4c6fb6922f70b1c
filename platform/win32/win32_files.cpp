// Files and folders on the Win32 API.
#include "platform/files.h"
#include "platform/folder_identity.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform {

// The volume and file index of a folder: one identity whatever path (or
// junction) leads to it.
bool IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  // Zero access is enough to query the identity and needs no read permission. A folder opens only
  // with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE folder = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  // The open succeeds for plain files as well, hence the directory test.
  const bool ok = GetFileInformationByHandle(folder, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(folder);
  *identity = {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return ok;
}

// HOME when it is set, the user's profile folder otherwise.
std::string HomeFolder() {
  for (const char* name : {"HOME", "USERPROFILE"})
    if (const char* home = std::getenv(name)) return std::string(home);
  return std::string();
}

bool IsRegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

PathKind KindOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // Must come first: INVALID_FILE_ATTRIBUTES has all bits set, so a missing path would otherwise
  // pass for a folder.
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::Other;
}

std::string ExecutablePath() {
  char buf[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  // A path that doesn't fit returns the buffer's size, 261, and gives an empty string rather than
  // a cut path; 260 characters still fit.
  if (n == 0 || n >= sizeof buf) return std::string();
  // Forward slashes, which the system accepts as well: callers split paths at '/'.
  std::string path(buf, n);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

namespace {

// `what`, then the system's words for the last error.
std::string WithReason(const char* what) {
  // Read before any other call can change it; callers likewise ask for the reason before they
  // clean up. Code 5 gives "cannot write: Access is denied" in English, or "cannot write: error 5"
  // if the system has no text.
  const DWORD code = GetLastError();
  char text[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
  return std::string(what) + ": " + (n ? std::string(text, n) : "error " + std::to_string(code));
}

}  // namespace

// Writes a temporary file, flushes it and renames it over the path, so a failed write leaves the
// old contents whole. The error pointer may be null.
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error, InPlace) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)))
    return fail("not a regular file, left as it is");
  // In the same folder, so on the same volume: the move below isn't allowed to copy across
  // volumes.
  const std::string temp = path + ".new";
  // CREATE_ALWAYS overwrites a temporary file left by an interrupted run.
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(WithReason("cannot make a temporary file beside it"));
  bool ok = true;
  // Pieces of at most 1 MiB keep each count within a DWORD: 2.5 MiB goes out as 1, 1 and 0.5. A
  // write of zero bytes counts as failure, or the loop would never end. Empty input skips the loop
  // and makes an empty file.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
    done += written;
  }
  ok = FlushFileBuffers(file) && ok;
  const std::string writeError = ok ? "" : WithReason("cannot write");
  // CloseHandle stands first so that it runs even after a failure; the file is opened unshared and
  // couldn't be deleted while open.
  ok = CloseHandle(file) && ok;
  if (!ok) {
    DeleteFileA(temp.c_str());
    return fail(writeError.empty() ? WithReason("cannot write") : writeError);
  }
  if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Taken before DeleteFileA, which may change the last error.
    const std::string why = WithReason("cannot rename the temporary file over it");
    DeleteFileA(temp.c_str());
    return fail(why);
  }
  return true;
}

bool CopyFileReplacing(const std::string& from, const std::string& to, std::string* error) {
  const std::string temp = to + ".new";
  std::string why;
  // FALSE lets the copy overwrite a leftover temporary file. The target stays untouched until the
  // rename, and an empty reason afterwards means both steps worked.
  if (!CopyFileA(from.c_str(), temp.c_str(), FALSE))
    why = WithReason("cannot copy it beside its new place");
  else if (!MoveFileExA(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    why = WithReason("cannot rename the copy over it");
  if (why.empty()) return true;
  DeleteFileA(temp.c_str());
  if (error) *error = why;
  return false;
}

bool FolderWritable(const std::string& folder) {
  // Creating a file tests the real permissions, which the folder's attributes don't show. The
  // process id keeps two programs' probes apart, and CREATE_NEW never overwrites an existing file.
  const std::string probe = folder + "\\.velloria-write-test-" + std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileA(probe.c_str());
  return true;
}

bool MakeDirectories(const std::string& path) {
  // Makes each parent in turn: "C:/a/b" tries "C:", "C:/a" and "C:/a/b". Starting at 1 skips the
  // empty name before a leading slash.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/' || path[at] == '\\') CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  }
  // Single failures are ignored, since folders that already exist fail too; what stands at the
  // full path decides. An empty path returns false.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
