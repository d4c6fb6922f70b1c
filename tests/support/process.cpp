#include "tests/support/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/wait.h"

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                           const std::vector<std::string>& environment, const std::string& errorFile) {
  pid_ = fork();
  if (pid_ == 0) {
    if (chdir(workingDir.c_str()) != 0) _exit(126);
    if (!errorFile.empty()) {
      const int fd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, 2) < 0) _exit(126);
      close(fd);
    }
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !done_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::Running() {
  if (done_) return false;
  int status;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    done_ = true;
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

int CountProcesses(ProcessMatcher matches, const std::string& what) {
  std::vector<int> found;
  return ScanProcesses(matches, what, &found) ? static_cast<int>(found.size()) : -1;
}

namespace {
bool RunsProgram(const std::string& procFolder, const std::string& program) {
  char target[4096];
  const ssize_t n = readlink((procFolder + "/exe").c_str(), target, sizeof target);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)) == program;
}
}  // namespace

int ProcessesRunning(const std::string& path) { return CountProcesses(RunsProgram, path); }

std::vector<int> ProcessesRunningProgram(const std::string& path) { return FindProcesses(RunsProgram, path); }

std::vector<int> ProcessesOfRuntime(const std::string& path, const std::string& runtimeFolder) {
  return FindProcesses(
      [](const std::string& procFolder, const std::string& what) {
        const std::size_t split = what.find('\n');
        if (!RunsProgram(procFolder, what.substr(0, split))) return false;
        std::ifstream file(procFolder + "/environ", std::ios::binary);
        const std::string environment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return environment.find("XDG_RUNTIME_DIR=" + what.substr(split + 1) + '\0') != std::string::npos;
      },
      path + "\n" + runtimeFolder);
}

pid_t StartWithEnvironment(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                           const std::string& log) {
  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  std::vector<std::string> variables = environment;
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
  if (bus > 0 && !WaitUntil([&] { return stat(path.c_str(), &about) == 0 && S_ISSOCK(about.st_mode); }, 30000))
    EndProcess(&bus);
  return bus;
}

void EndProcess(pid_t* pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  if (!WaitUntil([&] { return waitpid(*pid, nullptr, WNOHANG) == *pid; }, 10000)) {
    kill(*pid, SIGKILL);
    waitpid(*pid, nullptr, 0);
  }
  *pid = -1;
}
