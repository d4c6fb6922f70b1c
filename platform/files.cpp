/*
 * Lists, reads and saves files through POSIX calls, and finds the home folder and the running
 * executable. In both listings a folder that cannot be opened adds nothing and raises no error;
 * the recursive one works through a stack of folders still to be read. Saving fills a temporary
 * file beside the target and renames it into place, so a failure before the rename leaves the old
 * content.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <sys/stat.h>

#include <climits>
#include <set>
#include <utility>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // Keeps the subtraction below from going past the start of the name; a file called just ".clp"
    // is left out for the extension ".clp".
    if (name.size() <= extension.size()) continue;
    if (strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

namespace {

bool EndsWithAny(const std::string& name, const std::vector<std::string>& extensions) {
  for (const std::string& ext : extensions)
    if (name.size() > ext.size() && strcasecmp(name.c_str() + name.size() - ext.size(), ext.c_str()) == 0) return true;
  return false;
}

}  // namespace

std::vector<std::string> ListFilesRecursively(const std::string& folder, const std::vector<std::string>& extensions) {
  std::vector<std::string> paths;
  std::set<std::pair<dev_t, ino_t>> visited;
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    const std::string dirPath = std::move(pending.back());
    pending.pop_back();
    struct stat st;
    // stat follows links, so a link back to a parent folder yields a device and inode already in
    // the set, and the walk ends there.
    if (stat(dirPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !visited.insert({st.st_dev, st.st_ino}).second)
      continue;
    DIR* dir = opendir(dirPath.c_str());
    if (!dir) continue;
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::string path = dirPath + "/" + entry->d_name;
      unsigned char type = entry->d_type;
      // Some file systems report no type, and a link's own type says nothing about its target, so
      // stat decides; a dangling link is skipped.
      if (type == DT_LNK || type == DT_UNKNOWN) {
        struct stat target;
        if (stat(path.c_str(), &target) != 0) continue;
        type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) pending.push_back(std::move(path));
      else if (type == DT_REG && EndsWithAny(entry->d_name, extensions)) paths.push_back(std::move(path));
    }
    closedir(dir);
  }
  return paths;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string();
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

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return false;
  bytes->clear();
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  // write may take fewer bytes than asked: if 4096 of 10000 go out, the next turn starts at byte
  // 4096.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // The call stands before ok so that it runs even after a failed write. Flushing before the
  // rename keeps a crash from leaving the final name on unwritten data.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  // The settings file keeps ordinary permissions, not mkstemp's 0600.
  if (ok) {
    // The mask can only be read by setting it, so it is put back at once; a mask of 022 gives the
    // file 0644.
    mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace platform

namespace platform {
bool MakeDirectories(const std::string& path) {
  // Starts at 1 to skip a leading slash: "/a/b" makes "/a", then "/a/b". Results of mkdir are
  // ignored, since it also fails for folders that exist; the stat below decides.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0777);
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool WritePpm(const std::string& path, int width, int height, const std::uint32_t* pixels) {
  FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  const std::size_t count = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}

}  // namespace platform
