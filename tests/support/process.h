#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// A child process for tests: started with a working folder and extra
// environment (and its standard error into `errorFile` when one is named),
// waited for with a time limit.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& workingDir,
               const std::vector<std::string>& environment, const std::string& errorFile = "");
  // One still running here is a program the test gave up on: what it and
  // its children were doing goes to stderr before it is killed.
  ~ChildProcess();
  int pid() const { return pid_; }
  bool Running();
  // The exit status, or -1 when it has not ended within `ms` (or died by a signal: -2).
  int Wait(int ms);
  void Signal(int signal);

 private:
  std::string name_;
  int pid_ = -1;
  int status_ = -1;
  bool done_ = false;
};

// The processes (this one left out) that `matches` accepts, given the
// process's folder in /proc ("/proc/PID"): their ids, and how many they are
// (-1 when /proc cannot be read).
using ProcessMatcher = bool (*)(const std::string& procFolder, const std::string& what);
std::vector<int> FindProcesses(ProcessMatcher matches, const std::string& what);
int CountProcesses(ProcessMatcher matches, const std::string& what);
// How many processes (this one left out) run the program file `path`.
int ProcessesRunning(const std::string& path);
// Their ids.
std::vector<int> ProcessesRunningProgram(const std::string& path);
// The processes running the program file `path` with XDG_RUNTIME_DIR set to
// `runtimeFolder`: those that a private compositor's clients started,
// however they were started.
std::vector<int> ProcessesOfRuntime(const std::string& path, const std::string& runtimeFolder);

// Starts `args` (the program by its full path first) with `environment`
// alone (and a plain PATH), its output and errors into the file `log`; the
// process id, or -1.
pid_t StartWithEnvironment(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                           const std::string& log);
// A private session bus listening on the socket `path` (its log beside it,
// ".log"), up when this returns; its process id, or -1 when it did not start.
pid_t StartSessionBus(const std::string& path);
// SIGTERM, then SIGKILL after 10 s; waited for, and *pid set to -1. A wait
// that runs out says on stderr what it waited for.
void EndProcess(pid_t* pid);

// Gone, or a zombie that nobody has reaped yet.
bool ProcessGone(int pid);
// Waits at most `ms` for our child `pid` to end and reaps it; false when it
// still runs.
bool ReapWithin(pid_t pid, int ms);
// What a process and everything it started are doing, for a test that
// waited for it in vain: a line each with its name, process id, state and
// the kernel function it sleeps in ("grafitel (pid 12) S in do_sys_poll").
std::string DescribeProcess(pid_t pid);
