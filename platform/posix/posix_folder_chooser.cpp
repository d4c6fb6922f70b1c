// The folder chooser on Linux desktops: zenity (GTK) or kdialog (KDE), run
// as a child process whose standard output is the answer. The dialog runs
// beside our window, which keeps drawing: its answer is collected on ticks.
#include "platform/folder_chooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/process.h"
#include "platform/user_folders.h"

extern char** environ;

namespace platform {
namespace {

constexpr char kTitle[] = "Photo folder";

class ProgramFolderChooser : public FolderChooser {
 public:
  ProgramFolderChooser(std::string program, bool kdialog) : program_(std::move(program)), kdialog_(kdialog) {}
  ~ProgramFolderChooser() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  bool Open(WindowId, const std::string& start) override {
    if (pid_ > 0) return true;
    std::vector<std::string> argv{program_};
    const bool startHere = !start.empty() && IsFolder(start);
    if (kdialog_) {
      argv.insert(argv.end(), {"--title", kTitle, "--getexistingdirectory"});
      if (startHere) argv.push_back(start);
    } else {
      argv.insert(argv.end(), {"--file-selection", "--directory", std::string("--title=") + kTitle});
      // A trailing slash opens the folder itself rather than its parent.
      if (startHere) argv.push_back("--filename=" + start + (start.back() == '/' ? "" : "/"));
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program_.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (failed != 0) {
      close(pipeEnds[0]);
      return false;
    }
    fcntl(pipeEnds[0], F_SETFL, fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    output_ = pipeEnds[0];
    answer_.clear();
    return true;
  }

  State Poll(std::string* folder) override {
    if (pid_ <= 0) return State::Closed;
    Drain();
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0) return State::Open;
    Drain();  // what it wrote just before it ended
    close(output_);
    output_ = -1;
    pid_ = 0;
    // The answer is one line: the folder, then a line feed.
    while (!answer_.empty() && (answer_.back() == '\n' || answer_.back() == '\r')) answer_.pop_back();
    const bool chosen = ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer_.empty() &&
                        answer_.find('\n') == std::string::npos;
    if (!chosen) return State::Cancelled;
    *folder = answer_;
    return State::Chosen;
  }

 private:
  void Drain() {
    char buffer[4096];
    for (ssize_t n; (n = read(output_, buffer, sizeof buffer)) > 0;) {
      // A folder's path is short; anything longer is not an answer.
      if (answer_.size() < 65536) answer_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::string program_;
  bool kdialog_;
  pid_t pid_ = 0;
  int output_ = -1;
  std::string answer_;
};

}  // namespace

std::unique_ptr<FolderChooser> CreateFolderChooser() {
  if (std::string zenity = FindProgramOnPath("zenity"); !zenity.empty())
    return std::make_unique<ProgramFolderChooser>(std::move(zenity), false);
  if (std::string kdialog = FindProgramOnPath("kdialog"); !kdialog.empty())
    return std::make_unique<ProgramFolderChooser>(std::move(kdialog), true);
  return nullptr;
}

}  // namespace platform
