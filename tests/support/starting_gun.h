// Programs released in the same instant: each waits, in a shell, on one
// pipe until the test closes it, and then execs its program.
#pragma once

#include <string>
#include <vector>

class StartingGun {
 public:
  // The pipe is made at `path` (and removed again by Fire or the destructor).
  explicit StartingGun(const std::string& path);
  ~StartingGun();
  bool Made() const { return fd_ >= 0; }
  // The command line that waits for the shot and then runs `argv`.
  std::vector<std::string> Waiting(const std::vector<std::string>& argv) const;
  // Whether process `pid` (started with Waiting) waits on the pipe now.
  bool Waits(int pid) const;
  // Closes the pipe: every waiting program starts.
  void Fire();

 private:
  std::string path_;
  int fd_ = -1;
};
