// Starting and stopping other programs, without a shell. Each backend
// implements it in its process file: posix/posix_process.cpp (with the
// program lookup of posix/posix_program_lookup.cpp) and
// win32/win32_process.cpp; command_line.cpp holds what is the same on
// every system (SplitCommandLine, FolderOf).
#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a command line into arguments: blanks separate them, double quotes
// group (and are removed), a backslash before a double quote keeps the
// quote; nothing is expanded.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The folder part of a program path ("" when it has none).
std::string FolderOf(const std::string& path);

// The absolute path of the program `name` found on PATH alone; "" when none.
// (POSIX only, as is ParseProgramCommand: CreateProcess looks for itself.)
std::string FindProgramOnPath(const std::string& name);

// A configured command line read the way Windows starts one.
struct ProgramCommand {
  std::vector<std::string> argv;  // the program (an absolute path), then its arguments; empty: no program found
  std::string folder;             // the folder written in the command line ("" for a bare name)
};
// A quoted first word is the program. Unquoted, the text up to the first
// blank is tried, then up to the second, and so on, so that a path with
// blanks needs no quotes. A name without a slash is looked up in
// `besideFolder` (the starting program's own folder), then in the current
// folder, then on PATH.
ProgramCommand ParseProgramCommand(const std::string& commandLine, const std::string& besideFolder);

// How long a started program may outlive the program that started it.
enum class ChildLifetime {
  Independent,  // runs on after we end (a web browser, say)
  // Killed by the system as soon as we end, however we end. It leads a
  // process group of its own, which ProcessEnded, AskProcessToEnd and
  // KillProcess take whole: a program that a wrapper script starts ends with
  // the script. (On Windows: a job that closes with us.)
  EndsWithParent,
};

// Starts the program; `workingDir` empty keeps ours. Returns the process id,
// or 0 when the program cannot be started (`why`, when given, then says
// why). The child inherits none of our descriptors beyond standard input,
// output and error (all of ours are opened close-on-exec).
int StartProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                 ChildLifetime lifetime = ChildLifetime::Independent, std::string* why = nullptr);

// Starts a configured command line. On Windows the system takes it whole
// (an unquoted path with blanks still names one program, and a bare name is
// looked for beside the starting program first) and the working folder is
// the drive and folder part of the line; elsewhere ParseProgramCommand reads
// it with `besideFolder` and it runs in the folder written for its program.
// A line that names the running program's own file starts nothing (a
// program that starts itself from its configuration would do so without
// end). Returns the process id, or 0 when nothing was started (`why`, when
// given, then says why).
int StartCommandLine(const std::string& commandLine, const std::string& besideFolder,
                     ChildLifetime lifetime = ChildLifetime::Independent, std::string* why = nullptr);

// True when the process has ended within `timeoutMs` (0: just look), and,
// when it leads a process group, every process of the group too, but for
// those stuck in the kernel beyond any signal (a read of a network share
// that stopped answering): they are sent SIGKILL and left to the kernel,
// which ends them when the read returns. A process that cannot be waited
// for counts as ended.
bool ProcessEnded(int pid, int timeoutMs);

// Blocks until a process we started has ended: at once when one has ended
// already, or when none runs. The ended one is left for ProcessEnded to
// take. For a display with nothing else to wait on.
void WaitForChildEnd();

// SIGTERM (on Windows a quit message posted to its first thread): the
// programs turn it into their normal quit. A group leader's whole group
// gets it.
void AskProcessToEnd(int pid);
// SIGKILL (TerminateProcess), to the whole group of a group leader.
void KillProcess(int pid);

// Sets `name` to `value` in our environment, which the programs we start
// inherit.
void SetVariableForChildren(const std::string& name, const std::string& value);

// This process's id.
int CurrentProcessId();

// `pid`, the processes it started and theirs, and the members of the
// process group it leads (which stay in it when their parent ends): whose
// windows count as the program's. Just `pid` where the system cannot tell.
std::vector<int> ProcessFamily(int pid);

}  // namespace platform

namespace platform {
// Opening a web page or document with the desktop's default program
// (xdg-open; on Windows the shell), watched from a window's ticks: xdg-open
// says only after a while that it found no program to open it with, and a
// browser it starts may run on for hours.
class DesktopOpening {
 public:
  enum class State {
    Idle,     // nothing asked, or the answer has been taken
    Opening,  // started, no answer yet
    Opened,   // the program took it, or runs on with it (told once)
    Failed,   // it could not be opened (told once)
  };
  // Starts opening `target`, without a shell and without waiting. An
  // opening already under way stays the only one.
  void Start(const std::string& target);
  State Poll();

 private:
  int pid_ = 0;
  State state_ = State::Idle;
};

// Tells the user that a program could not be started: `message` on stderr,
// and where no one reads a started program's stderr (Windows, whose system
// starts the screen saver), in a message box as well.
void ReportStartFailure(const std::string& message);
}  // namespace platform
