/*
 * Runs a child process and talks to it over two pipes, one line out and one line back. Start must
 * succeed before Command is of use, and each command waits for its answer before the next can go
 * out. The destructor closes the pipes and reaps the child.
 */
#include "tests/support/input_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/wait.h"

namespace {

// Reads one line from `fd` within `ms`; false at its end or on time-out.
bool ReadLine(int fd, std::string* line, int ms) {
  line->clear();
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char c;
    // One byte at a time, so nothing after the newline is taken from the next answer.
    if (read(fd, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line->push_back(c);
  }
}

}  // namespace

bool InputHelper::Start(const std::string& program, const std::vector<std::string>& environment) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the program; the copies that dup2 puts on 0
  // and 1 lose the flag and stay open.
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    for (const std::string& v : environment) putenv(const_cast<char*>(v.c_str()));
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // With the child's ends closed here, a child that exits early gives ReadLine an end of file, not
  // a long wait.
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  std::string answer;
  return pid_ > 0 && ReadLine(out_, &answer, 30000) && answer == "ready";
}

bool InputHelper::Command(const std::string& command) {
  if (pid_ <= 0) return false;
  const std::string line = command + "\n";
  if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
  std::string answer;
  return ReadLine(out_, &answer, 30000) && answer == "ok";
}

InputHelper::~InputHelper() {
  if (in_ >= 0) close(in_);  // it ends at the end of its input
  if (out_ >= 0) close(out_);
  if (pid_ <= 0) return;
  if (!WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5000)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}
