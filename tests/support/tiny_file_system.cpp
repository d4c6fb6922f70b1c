/*
 * Mounts a small tmpfs on a folder and can use up its inodes or its space, so that tests meet
 * ENOSPC. The object owns both mount and folder, and its destructor removes them.
 */
#include "tests/support/tiny_file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

TinyFileSystem::TinyFileSystem(const std::string& mountPoint, int files) : mountPoint_(mountPoint) {
  mkdir(mountPoint.c_str(), 0755);
  const std::string options = "nr_inodes=" + std::to_string(files) + ",size=16m,mode=0755";
  mounted_ = mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

TinyFileSystem::~TinyFileSystem() {
  // A lazy unmount works even while files there are open; rmdir needs the mount gone first.
  if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
  rmdir(mountPoint_.c_str());
}

int TinyFileSystem::FillTable() {
  for (int made = 0;; ++made) {
    const std::string path = mountPoint_ + "/filler-" + std::to_string(made);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      continue;
    }
    // Empty files use up inodes, not data; an error other than ENOSPC gives -1.
    return errno == ENOSPC ? made : -1;
  }
}

bool TinyFileSystem::FillData() {
  // This file needs an inode itself, so filling the table first makes it fail.
  const int fd = open((mountPoint_ + "/filler-data").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  static const char block[4096] = {};
  ssize_t n;
  while ((n = write(fd, block, sizeof block)) > 0) {
  }
  const bool full = n < 0 && errno == ENOSPC;
  close(fd);
  return full;
}
