#include "tests/support/starting_gun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StartingGun::StartingGun(const std::string& path) : path_(path) {
  // Open for reading and writing: the shells open it without waiting, and
  // their reads wait until it is closed.
  if (mkfifo(path.c_str(), 0600) == 0) fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
}

StartingGun::~StartingGun() { Fire(); }

std::vector<std::string> StartingGun::Waiting(const std::vector<std::string>& argv) const {
  std::vector<std::string> line{"/bin/sh", "-c", "read x < \"$0\"; exec \"$@\"", path_};
  line.insert(line.end(), argv.begin(), argv.end());
  return line;
}

bool StartingGun::Waits(int pid) const {
  char target[4096];
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), target, sizeof target);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)) == path_;
}

void StartingGun::Fire() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  unlink(path_.c_str());
}
