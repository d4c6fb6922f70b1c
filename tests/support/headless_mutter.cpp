#include "tests/support/headless_mutter.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/file_bytes.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace {

// True only for an existing socket; a missing path and a plain file of that name both give false.
bool IsSocket(const std::string& path) {
  struct stat about;
  return stat(path.c_str(), &about) == 0 && S_ISSOCK(about.st_mode);
}

}  // namespace

HeadlessMutter::HeadlessMutter(const std::vector<std::pair<int, int>>& monitors) { Start(monitors); }

void HeadlessMutter::Fail(const std::string& why) {
  // A later failure does not replace the first. The log is taken as it stands now, and is empty
  // before mutter has been started.
  if (failure_.empty()) failure_ = why + "; mutter's log:\n" + FileBytes(folder_ + "/mutter.log");
}

void HeadlessMutter::Start(const std::vector<std::pair<int, int>>& monitors) {
  folder_ = MakeScratchFolder("velloria-mutter");
  if (chmod(folder_.c_str(), 0700) != 0) return Fail("the runtime folder cannot be made private");
  const std::string bus = folder_ + "/bus";
  environment_ = {"XDG_RUNTIME_DIR=" + folder_, "WAYLAND_DISPLAY=wayland-velloria",
                  "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus, "DISPLAY=", "HOME=" + folder_};

  bus_ = StartSessionBus(bus);
  if (bus_ < 0) return Fail("the session bus did not start");
  // Up before the compositor, which reads the inhibitors from it at its start.
  const std::string said = folder_ + "/manager.log";
  manager_ = StartWithEnvironment({BinPath("session_manager_standin")}, environment_, said);
  if (manager_ < 0 || !WaitUntil([&] { return FileBytes(said) == "ready\n"; }, 30000))
    return Fail("the session manager's stand-in did not start: " + FileBytes(said));

  std::vector<std::string> args = {"/usr/bin/mutter", "--headless",        "--wayland",
                                   "--no-x11",        "--wayland-display", "wayland-velloria"};
  for (const auto& [w, h] : monitors) {
    args.push_back("--virtual-monitor");
    args.push_back(std::to_string(w) + "x" + std::to_string(h));
  }
  mutter_ = StartWithEnvironment(args, environment_, folder_ + "/mutter.log");
  // Up once its display socket is there and its idle monitor answers.
  bool ended = false;
  WaitUntil(
      [&] {
        ended = waitpid(mutter_, nullptr, WNOHANG) == mutter_;
        // The socket is tested first, so busctl is not run before it exists. An answer looks like
        // "t 1234", and rfind with position 0 tests just for the prefix "t ".
        return ended || (IsSocket(folder_ + "/wayland-velloria") &&
                         Output("busctl --user call org.gnome.Mutter.IdleMonitor /org/gnome/Mutter/IdleMonitor/Core "
                                "org.gnome.Mutter.IdleMonitor GetIdletime 2>&1")
                                 .rfind("t ", 0) == 0);
      },
      30000);
  if (ended) {
    // waitpid has already reaped this process, so the destructor must not be left with its number.
    mutter_ = -1;
    return Fail("mutter ended at its start");
  }
  // Reached with mutter alive; catches a wait that ran out without the socket appearing.
  if (!IsSocket(folder_ + "/wayland-velloria")) return Fail("mutter did not start");
  // Made only now, so input_ is null after an earlier failure and the input methods return false.
  input_ = std::make_unique<InputHelper>();
  if (!input_->Start(BinPath("mutter_input"), environment_)) Fail("mutter lets no input in");
}

HeadlessMutter::~HeadlessMutter() {
  input_.reset();  // its session ends while the compositor is there
  EndProcess(&mutter_);
  EndProcess(&manager_);
  EndProcess(&bus_);
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::string HeadlessMutter::Output(const std::string& command) const {
  std::string full;
  // These unquoted assignments hold for the first simple command of the line, so values must be
  // free of spaces.
  for (const std::string& v : environment_) full += v + " ";
  return CaptureOutput(full + command);
}

unsigned HeadlessMutter::InhibitIdle() const {
  // Flag 8: idle.
  const std::string answer = Output(
      "busctl --user call org.gnome.SessionManager /org/gnome/SessionManager org.gnome.SessionManager Inhibit "
      "susu velloria-test 0 'a video plays' 8 2>&1");
  // A granted request answers with, for example, "u 42"; the number is read from the third
  // character on, giving 42. An error text lacks the prefix and gives 0.
  return answer.rfind("u ", 0) == 0 ? static_cast<unsigned>(std::strtoul(answer.c_str() + 2, nullptr, 10)) : 0;
}

bool HeadlessMutter::Uninhibit(unsigned cookie) const {
  // Uninhibit returns nothing, so success leaves only the exit status in the output.
  return Output(
             "busctl --user call org.gnome.SessionManager /org/gnome/SessionManager org.gnome.SessionManager "
             "Uninhibit u " +
             std::to_string(cookie) + " 2>&1; echo $?") == "0\n";
}
