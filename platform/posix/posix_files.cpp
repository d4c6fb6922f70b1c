#include "platform/files.h"
#include "platform/folder_identity.h"

#include <pwd.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <utility>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

bool IdentifyFolder(const std::string& path, FolderIdentity* identity) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // Without HOME (a daemon's bare environment), the password database's entry.
  if (const passwd* entry = getpwuid(getuid()))
    if (entry->pw_dir) return entry->pw_dir;
  return std::string();
}

std::string ExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  return std::string(buf);
}

}  // namespace platform

namespace platform {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Writes `size` bytes at `offset` of the file.
bool WriteAllAt(int fd, const char* data, std::size_t size, off_t offset) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) { return WriteAllAt(fd, bytes.data(), bytes.size(), 0); }

// Reads `size` bytes from `offset` of the file; false when fewer are there.
bool ReadAllAt(int fd, char* out, std::size_t size, off_t offset) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = pread(fd, out + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Follows symbolic links to the path that finally names a file (which need
// not exist yet); false for a loop of links.
bool FollowLinks(std::string path, std::string* target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = path;
      return true;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return false;
    link.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    path = (link[0] == '/' || slash == std::string::npos) ? link : path.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}

// The permission bits a saved file gets: those of the file it replaces
// (`kept`), else the usual ones under the umask.
mode_t ModeFor(const struct stat* kept) {
  if (kept) return kept->st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The status of the regular file that saving to `path` replaces (`*exists`
// false when there is none yet), with links followed into `target`; false
// with the reason otherwise.
bool LookAtTarget(const std::string& path, std::string* target, struct stat* st, bool* exists, std::string* error) {
  if (!FollowLinks(path, target)) return Fail(error, Reason("cannot follow the link"));
  *exists = lstat(target->c_str(), st) == 0;
  if (!*exists && errno != ENOENT) return Fail(error, Reason("cannot look at it"));
  if (*exists && !S_ISREG(st->st_mode)) return Fail(error, "not a regular file, left as it is");
  return true;
}

// A folder that the user may not change (as opposed to a full disk).
bool FolderLocked(int error) { return error == EACCES || error == EPERM; }

// A temporary file beside `path` renamed over it. `kept` is the existing
// file's status (null for a new file). False with *folderLocked set when the
// folder's permissions refuse the new file, so the caller may still rewrite
// `path` itself.
bool ReplaceByRename(const std::string& path, const std::function<bool(int fd)>& writeContent, const struct stat* kept,
                     bool* folderLocked, std::string* error) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    *folderLocked = FolderLocked(errno);
    return Fail(error, Reason("cannot make a temporary file beside it"));
  }
  const mode_t mode = ModeFor(kept);
  // Gives the file back to its owner and group; only root may, and for
  // anyone else a failure leaves the one saving as the owner.
  if (kept) static_cast<void>(fchown(fd, kept->st_uid, kept->st_gid) == 0);
  bool ok = writeContent(fd);
  std::string why = ok ? "" : Reason("cannot write");
  if (ok && fchmod(fd, mode) != 0) ok = false, why = Reason("cannot set the permissions");
  if (ok && fsync(fd) != 0) ok = false, why = Reason("cannot write");
  if (close(fd) != 0 && ok) ok = false, why = Reason("cannot write");
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    *folderLocked = FolderLocked(errno);
    ok = false, why = Reason("cannot rename the temporary file over it");
  }
  if (!ok) unlink(temp.c_str());
  return ok || Fail(error, why);
}

// Overwrites the file itself with `bytes` so that a failure leaves it as it
// was: the room a longer content needs is taken first, by writing its tail
// past the old end (cut off again when the disk is full), and only then are
// the old bytes overwritten, which needs no new room; a write that fails
// after all puts the old bytes back.
bool RewriteOpenFile(int fd, const std::string& bytes, off_t oldSize, std::string* error) {
  const off_t newSize = static_cast<off_t>(bytes.size());
  if (newSize > oldSize) {
    if (!WriteAllAt(fd, bytes.data() + oldSize, bytes.size() - static_cast<std::size_t>(oldSize), oldSize) ||
        fsync(fd) != 0) {
      const std::string why = Reason("cannot make room for the new content, so the file was left as it is");
      static_cast<void>(ftruncate(fd, oldSize) == 0);
      return Fail(error, why);
    }
  }
  const std::size_t overlap = static_cast<std::size_t>(std::min(oldSize, newSize));
  std::string old(overlap, '\0');
  if (!ReadAllAt(fd, old.data(), overlap, 0)) {
    const std::string why = Reason("cannot read the old content, so the file was left as it is");
    static_cast<void>(ftruncate(fd, oldSize) == 0);
    return Fail(error, why);
  }
  if (!WriteAllAt(fd, bytes.data(), overlap, 0) || ftruncate(fd, newSize) != 0 || fsync(fd) != 0) {
    const std::string why = Reason("cannot write");
    static_cast<void>(WriteAllAt(fd, old.data(), overlap, 0) && ftruncate(fd, oldSize) == 0 && fsync(fd) == 0);
    return Fail(error, why + " (the old content was put back)");
  }
  return true;
}

// Rewrites the file itself, which keeps its inode, owner and permissions.
bool RewriteInPlace(const std::string& path, const std::string& bytes, std::string* error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(error, Reason("cannot open it for writing"));
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string why = ok ? "" : "not a regular file";
  if (ok) ok = RewriteOpenFile(fd, bytes, st.st_size, &why);
  if (close(fd) != 0 && ok) ok = false, why = Reason("cannot write");
  return ok || Fail(error, why);
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error, InPlace inPlace) {
  std::string target;
  struct stat st;
  bool exists = false;
  if (!LookAtTarget(path, &target, &st, &exists, error)) return false;
  bool folderLocked = false;
  std::string why;
  if (ReplaceByRename(
          target, [&](int fd) { return WriteAll(fd, bytes); }, exists ? &st : nullptr, &folderLocked, &why))
    return true;
  if (!folderLocked || inPlace != InPlace::WhenFolderLocked) return Fail(error, why);
  std::string inPlaceWhy;
  if (RewriteInPlace(target, bytes, &inPlaceWhy)) return true;
  return Fail(error, why + "; " + inPlaceWhy);
}

bool CopyFileReplacing(const std::string& from, const std::string& to, std::string* error) {
  const int source = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (source < 0) return Fail(error, Reason("cannot open the file to copy"));
  struct stat fromSt;
  if (fstat(source, &fromSt) != 0 || !S_ISREG(fromSt.st_mode)) {
    close(source);
    return Fail(error, "not a regular file, so it was not copied");
  }
  fcntl(source, F_SETFL, fcntl(source, F_GETFL) & ~O_NONBLOCK);
  const auto copy = [source](int fd) {
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    for (;;) {
      const ssize_t n = read(source, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      if (!WriteAllAt(fd, buffer.data(), static_cast<std::size_t>(n), at)) return false;
      at += n;
    }
  };
  std::string target;
  struct stat st;
  bool exists = false, folderLocked = false;
  const bool ok = LookAtTarget(to, &target, &st, &exists, error) &&
                  ReplaceByRename(target, copy, exists ? &st : nullptr, &folderLocked, error);
  close(source);
  return ok;
}

bool FileInProgress::Begin(const std::string& path, std::string* error) {
  Discard();
  struct stat st;
  bool exists = false;
  if (!LookAtTarget(path, &target_, &st, &exists, error)) return false;
  std::string temp = target_ + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, Reason("cannot make a file in its folder"));
  close(fd);
  temp_ = temp;
  mode_ = ModeFor(exists ? &st : nullptr);
  owner_ = exists ? static_cast<int>(st.st_uid) : -1;
  group_ = exists ? static_cast<int>(st.st_gid) : -1;
  return true;
}

bool FileInProgress::Commit(std::string* error) {
  if (temp_.empty()) return Fail(error, "nothing was begun");
  const int fd = open(temp_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  bool ok = fd >= 0;
  std::string why = ok ? "" : Reason("cannot open the written file");
  if (ok && owner_ >= 0) static_cast<void>(fchown(fd, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) == 0);
  if (ok && fchmod(fd, static_cast<mode_t>(mode_)) != 0) ok = false, why = Reason("cannot set the permissions");
  if (ok && fsync(fd) != 0) ok = false, why = Reason("cannot write");
  if (fd >= 0 && close(fd) != 0 && ok) ok = false, why = Reason("cannot write");
  if (ok && rename(temp_.c_str(), target_.c_str()) != 0) ok = false, why = Reason("cannot rename the written file");
  if (!ok) {
    Discard();
    return Fail(error, why);
  }
  temp_.clear();
  return true;
}

void FileInProgress::Discard() {
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace platform

namespace platform {
bool FolderWritable(const std::string& folder) { return access(folder.c_str(), W_OK) == 0; }

bool MakeDirectories(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0777);
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace platform
