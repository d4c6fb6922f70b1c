/*
 * Starts programs by fork and exec, and polls, signals and reaps them by process id. A command
 * line is first resolved to an absolute program path and its arguments, then started like any
 * other argument list. An id of 0 stands for "not started", and the functions that take an id
 * accept it without signalling anything.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"

namespace platform {

int StartProcess(const std::vector<std::string>& argv, const std::string& workingDir, ChildLifetime lifetime) {
  if (argv.empty()) return 0;
  const pid_t parent = getpid();
  // A pipe closed on exec tells the parent whether the exec succeeded.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return 0;
  const pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return 0;
  }
  if (pid == 0) {
    close(report[0]);
    // Our signal handlers write into our own wake pipe: not from the child.
    for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
    if (lifetime == ChildLifetime::EndsWithParent) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // A parent that ended before the request was made sends no signal.
      if (getppid() != parent) _exit(127);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp returns only when it fails, so the lines below run just for a failed chdir or exec,
    // with errno still telling which error it was.
    if (workingDir.empty() || chdir(workingDir.c_str()) == 0) execvp(args[0], args.data());
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  // The parent's copy of the write end must go first, or the read below would never see the end of
  // the pipe after a successful exec.
  close(report[1]);
  int error = 0;
  const ssize_t n = read(report[0], &error, sizeof error);
  close(report[0]);
  if (n > 0) {
    // Bytes in the pipe mean the child failed and is exiting; waiting for it here leaves no
    // zombie.
    waitpid(pid, nullptr, 0);
    return 0;
  }
  return pid;
}

int StartCommandLine(const std::string& commandLine, const std::string& besideFolder, ChildLifetime lifetime) {
  const ProgramCommand command = ParseProgramCommand(commandLine, besideFolder);
  return command.argv.empty() ? 0 : StartProcess(command.argv, command.folder, lifetime);
}

bool ProcessEnded(int pid, int timeoutMs) {
  if (pid <= 0) return true;
  const std::uint32_t start = MonotonicMilliseconds();
  for (;;) {
    // This also reaps the child, so a later call for the same id gets an error, which counts as
    // ended.
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    if (r == pid || r < 0) return true;
    if (static_cast<int>(MonotonicMilliseconds() - start) >= timeoutMs) return false;
    usleep(5000);
  }
}

void AskProcessToEnd(int pid) {
  if (pid > 0) kill(pid, SIGTERM);
}

void KillProcess(int pid) {
  if (pid > 0) kill(pid, SIGKILL);
}

}  // namespace platform

namespace platform {
bool OpenWithDesktop(const std::string& target) { return StartProcess({"xdg-open", target}, "") != 0; }
}  // namespace platform
