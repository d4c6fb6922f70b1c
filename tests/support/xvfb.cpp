#include "tests/support/xvfb.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

XvfbServer::XvfbServer(int width, int height) {
  // A display number whose lock file does not exist is free.
  int number = 90 + (getpid() % 400);
  for (;; ++number) {
    std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    struct stat st;
    if (stat(lock.c_str(), &st) != 0) break;
  }
  name_ = ":" + std::to_string(number);
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_ = fork();
  if (pid_ == 0) {
    execlp("Xvfb", "Xvfb", name_.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-ac",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // Wait until the server answers.
  for (int i = 0; i < 100; ++i) {
    usleep(50000);
    if (RunOn(*this, "xdpyinfo >/dev/null 2>&1") == 0) return;
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

XvfbServer::~XvfbServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

int RunOn(const XvfbServer& server, const std::string& command) {
  std::string full = "DISPLAY=" + server.Name() + " " + command;
  int status = std::system(full.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CaptureOutput(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}
