// Processes on the Win32 API: CreateProcessA with the command line as one
// string, a posted WM_QUIT as the polite stop, TerminateProcess as the other.
#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/files.h"
#include "platform/win32/win32_process.h"

namespace platform {
namespace {

struct Started {
  HANDLE process = nullptr;
  DWORD thread = 0;
};

std::map<int, Started>& StartedProcesses() {
  static std::map<int, Started> started;
  return started;
}

// A job that the system closes when we end, however we end, taking its
// processes with it.
HANDLE EndsWithUsJob() {
  static HANDLE job = [] {
    HANDLE made = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (made && !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(made);
      made = nullptr;
    }
    return made;
  }();
  return job;
}

int Refuse(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return 0;
}

// The volume and index that name a file whatever path leads to it.
bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* identity) {
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(file, identity);
  CloseHandle(file);
  return ok;
}

// True when the started process runs the same program file as we do.
bool RunsOurProgram(HANDLE process) {
  char theirs[MAX_PATH * 4], ours[MAX_PATH * 4];
  DWORD size = sizeof theirs;
  if (!QueryFullProcessImageNameA(process, 0, theirs, &size)) return false;
  const DWORD length = GetModuleFileNameA(nullptr, ours, sizeof ours);
  if (length == 0 || length >= sizeof ours) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  return FileIdentity(theirs, &a) && FileIdentity(ours, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

int Start(std::string commandLine, const std::string& workingDir, ChildLifetime lifetime, bool refuseOurs,
          std::string* why) {
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION info = {};
  // Suspended until it is known not to be us and is in the job, so that
  // nothing it starts escapes.
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &info))
    return Refuse(why, "the system cannot start it (error " + std::to_string(GetLastError()) + ")");
  if (refuseOurs && RunsOurProgram(info.hProcess)) {
    TerminateProcess(info.hProcess, 0);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return Refuse(why, "it names this program itself");
  }
  if (lifetime == ChildLifetime::EndsWithParent)
    if (HANDLE job = EndsWithUsJob()) AssignProcessToJobObject(job, info.hProcess);
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  WaitForInputIdle(info.hProcess, 5000);
  StartedProcesses()[static_cast<int>(info.dwProcessId)] = Started{info.hProcess, info.dwThreadId};
  return static_cast<int>(info.dwProcessId);
}

// Quotes one argument the way the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, '\\');
  out.push_back('"');
  return out;
}

// Waits for the process to end while this thread's messages are handled. A
// window of the process that we adopted cannot be torn down without our
// thread answering for its parent, so a plain wait would only ever end by
// its time-out. A quit met on the way is posted again for the event loop.
bool EndedWithin(HANDLE process, DWORD timeoutMs) {
  if (timeoutMs == 0) return WaitForSingleObject(process, 0) != WAIT_TIMEOUT;
  const DWORD start = GetTickCount();
  bool quit = false;
  int quitCode = 0;
  DWORD result;
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    result = MsgWaitForMultipleObjects(1, &process, FALSE, elapsed >= timeoutMs ? 0 : timeoutMs - elapsed, QS_ALLINPUT);
    if (result != WAIT_OBJECT_0 + 1) break;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(message.wParam);
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  if (quit) PostQuitMessage(quitCode);
  return result != WAIT_TIMEOUT;
}

}  // namespace

std::uint32_t PrimaryThreadOf(int pid) {
  auto it = StartedProcesses().find(pid);
  return it == StartedProcesses().end() ? 0 : it->second.thread;
}

std::vector<void*> StartedChildProcesses() {
  std::vector<void*> handles;
  for (const auto& [pid, started] : StartedProcesses()) handles.push_back(started.process);
  return handles;
}

int StartProcess(const std::vector<std::string>& argv, const std::string& workingDir, ChildLifetime lifetime,
                 std::string* why) {
  if (argv.empty()) return Refuse(why, "no program");
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + Quoted(a);
  return Start(line, workingDir, lifetime, false, why);
}

namespace {

// The program's path in a command line, as the system reads it: the quoted
// start; unquoted, the text up to the first blank after which it names a
// file (as it is, or with ".exe"; here or beside us), as CreateProcess tries
// each blank in turn; else the first word (a name the system looks for).
std::string ProgramOfCommandLine(const std::string& line, const std::string& besideFolder) {
  if (line[0] == '"') return line.substr(1, line.find('"', 1) - 1);
  auto namesAFile = [&](const std::string& path) {
    for (const std::string& p : {path, besideFolder + "\\" + path})
      if (IsRegularFile(p) || IsRegularFile(p + ".exe")) return true;
    return false;
  };
  for (std::size_t blank = line.find_first_of(" \t");; blank = line.find_first_of(" \t", blank + 1)) {
    if (namesAFile(line.substr(0, blank))) return line.substr(0, blank);
    if (blank == std::string::npos) break;
  }
  return line.substr(0, line.find_first_of(" \t"));
}

}  // namespace

// The system itself looks for a bare program name beside the running
// program first: `besideFolder` only helps to tell the program's path.
int StartCommandLine(const std::string& commandLine, const std::string& besideFolder, ChildLifetime lifetime,
                     std::string* why) {
  if (commandLine.empty()) return Refuse(why, "no program");
  // The working folder is the drive and folder part of the program's path,
  // never of its arguments (a "/" or "\" in them is no folder of it).
  const std::string program = ProgramOfCommandLine(commandLine, besideFolder);
  char drive[_MAX_DRIVE], folder[_MAX_DIR];
  _splitpath(program.c_str(), drive, folder, nullptr, nullptr);
  return Start(commandLine, std::string(drive) + folder, lifetime, true, why);
}

bool ProcessEnded(int pid, int timeoutMs) {
  if (pid <= 0) return true;
  auto it = StartedProcesses().find(pid);
  HANDLE process = it != StartedProcesses().end() ? it->second.process : OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;
  const bool ended = EndedWithin(process, static_cast<DWORD>(timeoutMs));
  if (it == StartedProcesses().end()) CloseHandle(process);
  return ended;
}

void WaitForChildEnd() {
  std::vector<void*> started = StartedChildProcesses();
  if (started.size() > MAXIMUM_WAIT_OBJECTS) started.resize(MAXIMUM_WAIT_OBJECTS);
  if (!started.empty()) WaitForMultipleObjects(static_cast<DWORD>(started.size()), started.data(), FALSE, INFINITE);
}

void AskProcessToEnd(int pid) {
  const DWORD thread = PrimaryThreadOf(pid);
  if (!thread) return;
  PostThreadMessageA(thread, WM_DESTROY, 0, 0);
  PostThreadMessageA(thread, WM_QUIT, 0, 0);
}

void KillProcess(int pid) {
  auto it = StartedProcesses().find(pid);
  HANDLE process = it != StartedProcesses().end() ? it->second.process : OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (!process) return;
  TerminateProcess(process, 0);
  if (it == StartedProcesses().end()) CloseHandle(process);
}

std::vector<int> ProcessFamily(int pid) { return {pid}; }

// The C runtime's copy is left alone: CreateProcessA hands the system's on.
void SetVariableForChildren(const std::string& name, const std::string& value) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

void ReportStartFailure(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  MessageBoxA(nullptr, message.c_str(), "Velloria Grafitel", MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND);
}

// The shell answers at once.
void DesktopOpening::Start(const std::string& target) {
  const bool opened =
      reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > 32;
  state_ = opened ? State::Opened : State::Failed;
}

DesktopOpening::State DesktopOpening::Poll() {
  const State told = state_;
  state_ = State::Idle;
  return told;
}

}  // namespace platform
