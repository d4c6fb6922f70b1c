#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/process.h"

XvfbServer::XvfbServer(int width, int height, const std::vector<std::string>& options) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-screen", "0", screen};
  args.insert(args.end(), options.begin(), options.end());
  Start(args, {});
}

XvfbServer::XvfbServer(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  Start(argv, environment);
}

void XvfbServer::Start(std::vector<std::string> args, const std::vector<std::string>& environment) {
  // The server picks a free display number itself and writes it to the pipe
  // once it accepts connections. A number chosen here from the lock files
  // could be taken by another server starting at the same moment: ours would
  // then fail while the other one answered in its place, and vanish under us
  // when its test ended.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  const std::string readyFd = std::to_string(ready[1]);
  // -noreset: by default the server resets when its last client leaves,
  // and drops the connections being set up meanwhile; a test's short-lived
  // probes (xwininfo, xdotool) would so turn away the program under test.
  args.insert(args.begin() + 1, {"-displayfd", readyFd, "-nolisten", "tcp", "-ac", "-noreset"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    fcntl(ready[1], F_SETFD, 0);  // the one descriptor the server keeps
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(ready[1]);
  // The number and a newline; end of file if the server could not start.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd = {ready[0], POLLIN, 0};
    const int polled = poll(&fd, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char buf[32];
    const ssize_t n = read(ready[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  close(ready[0]);
  const std::size_t end = line.find('\n');
  if (pid_ > 0 && end != std::string::npos && end > 0 && line.find_first_not_of("0123456789") == end) {
    name_ = ":" + line.substr(0, end);
    return;
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

// A server that does not end on SIGTERM is killed, and the wait says so,
// rather than hold the test up for good.
XvfbServer::~XvfbServer() { EndProcess(&pid_); }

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
