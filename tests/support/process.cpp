/*
 * Starts, watches and ends child processes for tests, and finds or describes processes through
 * /proc. Children are forked and exec'd, then polled with waitpid under WaitUntil's time limits.
 * The searches share one scan of /proc that hands each process folder to a matcher function. The
 * diagnostic texts come from a snapshot of the stat files, in which Family follows parent ids down
 * from one process; the ChildProcess destructor uses that same list to kill what the child
 * started.
 */
#include "tests/support/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "tests/support/wait.h"

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                           const std::vector<std::string>& environment, const std::string& errorFile)
    : name_(argv.empty() ? "" : argv[0]) {
  pid_ = fork();
  if (pid_ == 0) {
    // Setup failures show up as exit statuses: 126 when the folder or the error file cannot be
    // used, 127 when execv fails. _exit keeps the child from running the exit handlers and
    // flushing the stdio buffers it copied from the test.
    if (chdir(workingDir.c_str()) != 0) _exit(126);
    if (!errorFile.empty()) {
      const int fd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
      close(fd);
    }
    // putenv keeps the pointer instead of copying, so the strings must stay alive until execv; the
    // child's copy of `environment` does. An entry replaces an inherited variable of the same
    // name.
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, and a relative program path is resolved against workingDir
    // because chdir came first.
    execv(args[0], args.data());
    _exit(127);
  }
}

bool ChildProcess::Running() {
  if (done_) return false;
  int status;
  // A successful waitpid reaps the child and can happen only once. done_ remembers it, so that
  // later calls do not ask again and Signal does not reach a process that has since been given the
  // same id.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    done_ = true;
    // Exit status 3 is stored as 3; death by a signal is stored as -2, apart from the -1 that Wait
    // returns when time runs out.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    return false;
  }
  return true;
}

int ChildProcess::Wait(int ms) {
  return WaitUntil([&] { return !Running(); }, ms) ? status_ : -1;
}

void ChildProcess::Signal(int signal) {
  if (!done_) kill(pid_, signal);
}

namespace {

// False when /proc cannot be read.
bool ScanProcesses(ProcessMatcher matches, const std::string& what, std::vector<int>* found) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  while (const dirent* entry = readdir(proc)) {
    // Folders named by a number are processes; the calling process is skipped so that it cannot
    // match itself.
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || std::atoi(entry->d_name) == getpid()) continue;
    if (matches(std::string("/proc/") + entry->d_name, what)) found->push_back(std::atoi(entry->d_name));
  }
  closedir(proc);
  return true;
}

}  // namespace

std::vector<int> FindProcesses(ProcessMatcher matches, const std::string& what) {
  std::vector<int> found;
  ScanProcesses(matches, what, &found);
  return found;
}

// -1 keeps an unreadable /proc apart from no match, while FindProcesses gives an empty list for
// both.
int CountProcesses(ProcessMatcher matches, const std::string& what) {
  std::vector<int> found;
  return ScanProcesses(matches, what, &found) ? static_cast<int>(found.size()) : -1;
}

namespace {
bool RunsProgram(const std::string& procFolder, const std::string& program) {
  char target[4096];
  // readlink adds no terminating NUL, so the length comes from n. The link holds the resolved
  // path, so `program` has to be absolute and free of symbolic links to match.
  const ssize_t n = readlink((procFolder + "/exe").c_str(), target, sizeof target);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)) == program;
}
}  // namespace

int ProcessesRunning(const std::string& path) { return CountProcesses(RunsProgram, path); }

std::vector<int> ProcessesRunningProgram(const std::string& path) { return FindProcesses(RunsProgram, path); }

std::vector<int> ProcessesOfRuntime(const std::string& path, const std::string& runtimeFolder) {
  return FindProcesses(
      [](const std::string& procFolder, const std::string& what) {
        // A ProcessMatcher is a plain function pointer, so the lambda cannot capture; path and
        // folder arrive joined by a newline and are split at the first one. The path itself must
        // therefore contain no newline.
        const std::size_t split = what.find('\n');
        if (!RunsProgram(procFolder, what.substr(0, split))) return false;
        std::ifstream file(procFolder + "/environ", std::ios::binary);
        const std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Entries in environ end with a NUL; searching for it too keeps "/run/a" from matching
        // "/run/ab".
        return environment.find("XDG_RUNTIME_DIR=" + what.substr(split + 1) + '\0') != std::string::npos;
      },
      path + "\n" + runtimeFolder);
}

pid_t StartWithEnvironment(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                           const std::string& log) {
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  std::vector<std::string> variables = environment;
  // Added before the pointers in envp are taken, since a later push_back could move the strings
  // they point to.
  variables.push_back("PATH=/usr/sbin:/usr/bin:/sbin:/bin");
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (std::string& v : variables) envp.push_back(v.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(out, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(out);
  return pid;
}

pid_t StartSessionBus(const std::string& path) {
  pid_t bus = StartWithEnvironment(
      {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nosyslog", "--address=unix:path=" + path}, {},
      path + ".log");
  struct stat about;
  // The socket appearing is the sign that the bus is up. After 30 s without it EndProcess stops
  // the daemon and sets `bus` to -1, which is then returned.
  if (bus > 0 && !WaitUntil([&] { return stat(path.c_str(), &about) == 0 && S_ISSOCK(about.st_mode); }, 30000))
    EndProcess(&bus);
  return bus;
}

void EndProcess(pid_t* pid) {
  // kill treats 0 and negative ids as process groups or as every process it may signal, so they
  // must not get past here. The -1 stored at the end makes a second call do nothing.
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  if (!ReapWithin(*pid, 10000)) {
    std::fprintf(stderr, "process %d has not ended 10 s after SIGTERM; killed. It was at:\n%s", *pid,
                 DescribeProcess(*pid).c_str());
    kill(*pid, SIGKILL);
    if (!ReapWithin(*pid, 10000))
      std::fprintf(stderr, "process %d has not ended 10 s after SIGKILL:\n%s", *pid, DescribeProcess(*pid).c_str());
  }
  *pid = -1;
}

bool ReapWithin(pid_t pid, int ms) {
  // Reaped, or not ours to wait for (nothing then to wait on).
  return WaitUntil([pid] { return waitpid(pid, nullptr, WNOHANG) != 0; }, ms);
}

namespace {

struct ProcessState {
  int pid, parent;
  char state;  // R, S, D, Z, ...
  std::string line;
};

// A process's line for DescribeProcess and its parent; false when it has gone.
bool ReadProcessState(int pid, ProcessState* state) {
  const std::string folder = "/proc/" + std::to_string(pid);
  std::ifstream statFile(folder + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // "pid (name) state parent ...": the name may hold blanks and parentheses.
  const std::size_t open = stat.find('('), close = stat.rfind(')');
  // For "12 (a (b) c) S 1" the first '(' and the last ')' enclose the name "a (b) c", and the scan
  // after them reads state S and parent 1.
  if (open == std::string::npos || close == std::string::npos || close < open ||
      std::sscanf(stat.c_str() + close + 1, " %c %d", &state->state, &state->parent) != 2)
    return false;
  std::ifstream wchanFile(folder + "/wchan");
  std::string wchan;
  std::getline(wchanFile, wchan);
  state->pid = pid;
  // An empty or "0" wchan names no kernel function, so the " in ..." part is left out.
  state->line = stat.substr(open + 1, close - open - 1) + " (pid " + std::to_string(pid) + ") " + state->state +
                (wchan.empty() || wchan == "0" ? "" : " in " + wchan);
  return true;
}

struct FamilyMember {
  ProcessState state;
  int depth;
};

// The process and its descendants, each after its parent; `depth` 1 for the process.
std::vector<FamilyMember> Family(pid_t pid) {
  std::vector<ProcessState> all;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      ProcessState state;
      if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && ReadProcessState(std::atoi(entry->d_name), &state))
        all.push_back(std::move(state));
    }
    closedir(proc);
  }
  std::vector<FamilyMember> family;
  // A process's children enter the stack only when it is popped itself, which puts each parent
  // before its children. If 10 started 11 and 11 started 12, the depths are 1, 2 and 3, which
  // Describe turns into indents of 2, 4 and 6 blanks.
  std::vector<std::pair<int, int>> pending{{pid, 1}};  // (process, depth)
  while (!pending.empty()) {
    const auto [id, depth] = pending.back();
    pending.pop_back();
    for (const ProcessState& p : all) {
      if (p.pid == id) family.push_back({p, depth});
      if (p.parent == id) pending.emplace_back(p.pid, depth + 1);
    }
  }
  return family;
}

std::string Describe(const std::vector<FamilyMember>& family, pid_t pid) {
  std::string out;
  for (const FamilyMember& m : family)
    out += std::string(2 * static_cast<std::size_t>(m.depth), ' ') + m.state.line + "\n";
  return out.empty() ? "  process " + std::to_string(pid) + " has gone\n" : out;
}

}  // namespace

std::string DescribeProcess(pid_t pid) { return Describe(Family(pid), pid); }

bool ProcessGone(int pid) {
  ProcessState state;
  return !ReadProcessState(pid, &state) || state.state == 'Z';
}

ChildProcess::~ChildProcess() {
  // A failed fork leaves pid_ at -1. Running() also reaps a child that has just ended, so that one
  // passes without a message.
  if (pid_ <= 0 || !Running()) return;
  // What it started goes too: it would outlive the test, and with it the
  // test's output, which the test's runner reads to the end.
  const std::vector<FamilyMember> family = Family(pid_);
  std::fprintf(stderr, "%s still runs as its test ends; killed with what it started. It was at:\n%s", name_.c_str(),
               Describe(family, pid_).c_str());
  // The family was listed before this kill because orphans get a new parent, after which they
  // could no longer be traced from pid_.
  kill(pid_, SIGKILL);
  for (const FamilyMember& m : family) kill(m.state.pid, SIGKILL);
  if (!ReapWithin(pid_, 10000))
    std::fprintf(stderr, "%s has not ended 10 s after SIGKILL:\n%s", name_.c_str(), DescribeProcess(pid_).c_str());
}
