#include "platform/process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/posix/posix_signal_wake.h"

namespace platform {
namespace {

int Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Reads a process's state letter, parent and process group from /proc;
// false when it has gone.
bool ReadStat(int pid, char* state, int* parent, int* group) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1024];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  // "pid (name) state parent group ...": the name may hold blanks and parentheses.
  const char* nameEnd = std::strrchr(buf, ')');
  return nameEnd && std::sscanf(nameEnd + 1, " %c %d %d", state, parent, group) == 3;
}

// Calls `visit(pid, state, parent, group)` for every process in /proc.
template <typename Visit>
void ForEachProcess(Visit visit) {
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (dirent* entry = readdir(proc)) {
    char* end;
    const long id = std::strtol(entry->d_name, &end, 10);
    char state;
    int parent, group;
    if (*end || id <= 0 || !ReadStat(static_cast<int>(id), &state, &parent, &group)) continue;
    visit(static_cast<int>(id), state, parent, group);
  }
  closedir(proc);
}

// True when every process left in group `group` waits in the kernel where
// no signal reaches it (state D: a read of a network share that stopped
// answering, say) or has ended and waits for its parent (state Z).
bool OnlyStuckMembersLeft(int group) {
  bool stuck = true;
  ForEachProcess([&](int, char state, int, int theirGroup) {
    if (theirGroup == group && state != 'D' && state != 'Z') stuck = false;
  });
  return stuck;
}

// Takes in what has ended of the process and of the group it leads; true
// when the process has ended and nothing of its group runs any more. Members
// stuck in the kernel do not hold it up: they are sent SIGKILL, which takes
// them once the kernel lets them go, and left to it.
bool Gone(int pid) {
  const pid_t r = waitpid(pid, nullptr, WNOHANG);
  if (r != pid && r >= 0) return false;
  // The group's members that are our children (a subreaper's orphans among
  // them) are reaped here: a zombie still counts as a member.
  while (waitpid(-pid, nullptr, WNOHANG) > 0) {
  }
  if (kill(-pid, 0) != 0 && errno != EPERM) return true;
  if (!OnlyStuckMembersLeft(pid)) return false;
  kill(-pid, SIGKILL);
  return true;
}

// The signal to the group that `pid` leads, or to the process alone.
void SignalFamily(int pid, int signal) {
  if (pid > 0 && kill(-pid, signal) != 0) kill(pid, signal);
}

}  // namespace

int StartProcess(const std::vector<std::string>& argv, const std::string& workingDir, ChildLifetime lifetime,
                 std::string* why) {
  if (argv.empty()) return Refuse(why, "no program");
  const bool ownGroup = lifetime == ChildLifetime::EndsWithParent;
  // Processes of the group whose parent ends (a wrapper script's program
  // once the script is gone) become our children, which we reap: the group
  // is then seen to end.
  if (ownGroup) prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t parent = getpid();
  // A pipe closed on exec tells the parent whether the exec succeeded.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Refuse(why, std::strerror(errno));
  const sigset_t mask = HoldTerminateSignals();
  const pid_t pid = fork();
  if (pid != 0) ReleaseTerminateSignals(mask);
  if (pid < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return Refuse(why, std::strerror(error));
  }
  if (pid == 0) {
    close(report[0]);
    // Our signal handlers write into our own wake pipe: not from the child.
    DropTerminateHandlers(mask);
    if (ownGroup) {
      // Done before the exec, which the parent waits for below.
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // A parent that ended before the request was made sends no signal.
      if (getppid() != parent) _exit(127);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (workingDir.empty() || chdir(workingDir.c_str()) == 0) execvp(args[0], args.data());
    const int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  // A signal that comes meanwhile must not pass for the exec's success.
  ssize_t n;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n > 0) {
    waitpid(pid, nullptr, 0);
    return Refuse(why, std::strerror(error));
  }
  return pid;
}

int StartCommandLine(const std::string& commandLine, const std::string& besideFolder, ChildLifetime lifetime,
                     std::string* why) {
  const ProgramCommand command = ParseProgramCommand(commandLine, besideFolder);
  if (command.argv.empty()) return Refuse(why, "no such program");
  if (SameFile(command.argv[0], ExecutablePath())) return Refuse(why, "it names this program itself");
  return StartProcess(command.argv, command.folder, lifetime, why);
}

bool ProcessEnded(int pid, int timeoutMs) {
  if (pid <= 0) return true;
  const std::uint32_t start = MonotonicMilliseconds();
  for (;;) {
    if (Gone(pid)) return true;
    if (static_cast<int>(MonotonicMilliseconds() - start) >= timeoutMs) return false;
    usleep(5000);
  }
}

void WaitForChildEnd() {
  siginfo_t info;
  while (waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

void AskProcessToEnd(int pid) { SignalFamily(pid, SIGTERM); }

void KillProcess(int pid) { SignalFamily(pid, SIGKILL); }

void SetVariableForChildren(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

std::vector<int> ProcessFamily(int pid) {
  std::vector<int> family{pid};
  std::vector<std::pair<int, int>> parents;  // (process, its parent)
  ForEachProcess([&](int id, char, int parent, int group) {
    if (group == pid && id != pid) family.push_back(id);
    parents.emplace_back(id, parent);
  });
  // Children of the family join it until none is left to join.
  for (std::size_t i = 0; i < family.size(); ++i)
    for (const auto& [child, parent] : parents)
      if (parent == family[i] && std::find(family.begin(), family.end(), child) == family.end())
        family.push_back(child);
  return family;
}

}  // namespace platform

namespace platform {
void DesktopOpening::Start(const std::string& target) {
  if (state_ == State::Opening) return;
  pid_ = StartProcess({"xdg-open", target}, "");
  state_ = pid_ ? State::Opening : State::Failed;
}

DesktopOpening::State DesktopOpening::Poll() {
  if (state_ == State::Opening) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return state_;
    // Reaped by someone else: nothing says it failed.
    const bool opened = r != pid_ || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    state_ = opened ? State::Opened : State::Failed;
  }
  const State told = state_;
  if (state_ != State::Opening) state_ = State::Idle;
  return told;
}

void ReportStartFailure(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }
}  // namespace platform
