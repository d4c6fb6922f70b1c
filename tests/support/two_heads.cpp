#include "tests/support/two_heads.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "tests/support/paths.h"
#include "tests/support/wait.h"

namespace {

// A Xephyr on the host display: the heads as its screens.
class XephyrServer : public XvfbServer {
 public:
  XephyrServer(const std::string& host, const std::vector<std::string>& options)
      : XvfbServer(Arguments(options), {"DISPLAY=" + host}) {}

 private:
  static std::vector<std::string> Arguments(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"Xephyr", "+xinerama", "-screen", "1920x1080+0+0", "-screen", "1280x1024+1920+0"};
    args.insert(args.end(), options.begin(), options.end());
    return args;
  }
};

}  // namespace

TwoHeadDesktop::TwoHeadDesktop(const std::vector<std::string>& options) {
  host_ = std::make_unique<XvfbServer>(3200, 1080);
  if (!host_->Running()) return;
  desktop_ = std::make_unique<XephyrServer>(host_->Name(), options);
  if (!desktop_->Running()) return;
  // Without RandR only Xinerama's heads are there; with it, the monitors
  // are named as on a real desktop (the server's own output on the left).
  const bool randr = RunOn(*desktop_, "xrandr --query >/dev/null 2>&1") == 0;
  running_ = !randr || (RunOn(*desktop_, "xrandr --setmonitor left 1920/508x1080/286+0+0 default 2>/dev/null") == 0 &&
                        RunOn(*desktop_, "xrandr --setmonitor right 1280/338x1024/270+1920+0 none 2>/dev/null") == 0);
}

TwoHeadDesktop::~TwoHeadDesktop() { StopWindowManager(); }

bool TwoHeadDesktop::StartWindowManager(const std::string& name) {
  StopWindowManager();
  if (!running_) return false;
  const std::string home = ScratchDir() + "/wm-home-" + name;
  platform::MakeDirectories(home);
  std::vector<std::string> argv;
  if (name == "openbox") argv = {"openbox", "--sm-disable"};
  if (name == "xfwm4") argv = {"dbus-run-session", "--", "xfwm4", "--compositor=off", "--sm-client-disable"};
  if (name == "marco") argv = {"dbus-run-session", "--", "marco", "--no-composite", "--sm-disable"};
  if (argv.empty()) return false;
  const std::vector<std::string> environment = {"DISPLAY=" + Name(), "HOME=" + home,
                                                "XDG_CONFIG_HOME=" + home + "/config",
                                                "XDG_CACHE_HOME=" + home + "/cache", "NO_AT_BRIDGE=1"};
  windowManager_ = fork();
  if (windowManager_ == 0) {
    setsid();                                       // a group of its own: the D-Bus session and all go with it
    const int quiet = open("/dev/null", O_WRONLY);  // themes and schemas it lacks
    dup2(quiet, 1);
    dup2(quiet, 2);
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // Managing: the root names the manager's check window.
  return windowManager_ > 0 && WaitUntil([&] {
           return CaptureOutput("DISPLAY=" + Name() + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                      .find("window id") != std::string::npos;
         });
}

void TwoHeadDesktop::StopWindowManager() {
  if (windowManager_ <= 0) return;
  kill(-windowManager_, SIGTERM);
  const bool ended = WaitUntil([&] { return waitpid(windowManager_, nullptr, WNOHANG) == windowManager_; }, 10000);
  kill(-windowManager_, SIGKILL);  // what stayed behind
  if (!ended) waitpid(windowManager_, nullptr, 0);
  windowManager_ = 0;
  // The next manager must not find this one's check window.
  RunOn(*desktop_, "xprop -root -remove _NET_SUPPORTING_WM_CHECK 2>/dev/null");
}
