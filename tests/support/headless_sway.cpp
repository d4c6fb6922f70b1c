/*
 * Runs sway as an unprivileged child process and drives it through command-line tools and a
 * pointer helper. Start writes the configuration, forks, waits for the two sockets, fills
 * environment_ from their names and only then plugs in the keyboard and pointer, since every later
 * command needs that environment. A failure stops Start and stays in failure_. With a host, sway's
 * outputs are windows of another HeadlessSway, and adding or removing one involves both
 * compositors.
 */
#include "tests/support/headless_sway.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/input_helper.h"
#include "tests/support/paths.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int kSeatPointer = 1, kSeatKeyboard = 2;  // wl_seat capability bits

// The first socket in `folder` whose name starts with `prefix`, or "".
std::string SocketNamed(const std::string& folder, const std::string& prefix) {
  // Requiring a socket matters for "wayland-", because libwayland puts a lock file such as
  // wayland-1.lock beside the socket wayland-1.
  std::string found;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    struct stat about;
    if (name.compare(0, prefix.size(), prefix) == 0 && stat((folder + "/" + name).c_str(), &about) == 0 &&
        S_ISSOCK(about.st_mode)) {
      found = name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

HeadlessSway::HeadlessSway(int width, int height) { Start(width, height, nullptr); }

// Keeps a pointer to `host`, which must therefore outlive this object. The prefix is set before
// Start, which writes it into the configuration.
HeadlessSway::HeadlessSway(int width, int height, const HeadlessSway& host) : host_(&host), outputPrefix_("WL-") {
  Start(width, height, &host);
}

void HeadlessSway::Fail(const std::string& why) {
  if (failure_.empty()) failure_ = why + "; sway's log:\n" + FileBytes(folder_ + "/sway.log");
}

void HeadlessSway::Start(int width, int height, const HeadlessSway* host) {
  folder_ = MakeScratchFolder("velloria-sway");
  std::string hostSocket;
  if (host) {
    // A host's environment_ is filled only once its sockets are up, so finding no entry means it
    // did not start. 16 is the length of "WAYLAND_DISPLAY=". The full path is needed because this
    // sway has another XDG_RUNTIME_DIR, where a bare socket name would be looked up.
    for (const std::string& v : host->Environment())
      if (v.compare(0, 16, "WAYLAND_DISPLAY=") == 0) hostSocket = host->Folder() + "/" + v.substr(16);
    if (hostSocket.empty()) return Fail("the host sway does not run");
  }
  const passwd* user = getpwnam("nobody");
  const group* userGroup = getgrnam("nogroup");
  // Sway runs as this user and creates its sockets here, so it has to own the folder. Giving the
  // folder away needs root.
  if (!user || !userGroup || chown(folder_.c_str(), user->pw_uid, userGroup->gr_gid) != 0 ||
      chmod(folder_.c_str(), 0700) != 0)
    return Fail("the runtime folder cannot be given to nobody:nogroup");
  const std::string config = folder_ + "/config";
  if (!platform::WriteFileReplacing(config,
                                    "xwayland disable\n"
                                    "output " +
                                        outputPrefix_ + "1 mode " + std::to_string(width) + "x" +
                                        std::to_string(height) +
                                        "\n"
                                        "default_border none\n"
                                        "focus_follows_mouse no\n"
                                        // The outputs of a sway run in this one keep their sizes.
                                        "for_window [app_id=\"wlroots\"] floating enable\n") ||
      chmod(config.c_str(), 0644) != 0)
    return Fail("the configuration cannot be written");

  // Opened before the fork with the test's own rights; sway just inherits the descriptor.
  // O_CLOEXEC closes this one at execve, while the copies dup2 makes as 1 and 2 stay open.
  const int log = open((folder_ + "/sway.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) return Fail("the log cannot be made");
  // This is the child's whole environment: nothing is inherited from the test, so a display
  // variable of the surrounding session cannot leak in.
  std::vector<std::string> variables = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=" + folder_,
                                        "XDG_RUNTIME_DIR=" + folder_, "WLR_LIBINPUT_NO_DEVICES=1",
                                        "WLR_RENDERER=pixman"};
  if (host) {
    variables.push_back("WLR_BACKENDS=wayland");
    variables.push_back("WAYLAND_DISPLAY=" + hostSocket);
  } else {
    variables.push_back("WLR_BACKENDS=headless");
  }
  // setpriv drops to nobody and then replaces itself with sway, so sway_ is the process number of
  // sway itself. With pdeathsig, sway gets SIGTERM if the test dies without running the
  // destructor.
  std::vector<std::string> args = {"/usr/bin/setpriv",
                                   "--reuid=nobody",
                                   "--regid=nogroup",
                                   "--clear-groups",
                                   "--pdeathsig=TERM",
                                   "/usr/bin/sway",
                                   "-c",
                                   config};
  // These arrays point into the strings of args and variables, which must not change any more.
  // They are built before the fork, so that the child has nothing to allocate.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& v : variables) envp.push_back(v.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  sway_ = fork();
  if (sway_ == 0) {
    dup2(log, 1);
    dup2(log, 2);
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve fails. _exit leaves the test's exit handlers and unwritten stdio
    // buffers alone, and the wait below sees the child as ended.
    _exit(127);
  }
  close(log);
  if (sway_ < 0) return Fail("fork failed");

  // Up once both of its sockets are there.
  std::string socket, ipc;
  bool ended = false;
  WaitUntil(
      [&] {
        // A poll that also reaps the child. After that the number may belong to another process,
        // so sway_ is set to -1 before anything can signal it.
        ended = waitpid(sway_, nullptr, WNOHANG) == sway_;
        socket = SocketNamed(folder_, "wayland-");
        ipc = SocketNamed(folder_, "sway-ipc.");
        return ended || (!ipc.empty() && !socket.empty());
      },
      30000);
  if (ended) {
    sway_ = -1;
    return Fail("sway ended at its start");
  }
  if (ipc.empty() || socket.empty()) return Fail("sway's sockets did not appear");
  environment_ = {"XDG_RUNTIME_DIR=" + folder_, "WAYLAND_DISPLAY=" + socket, "SWAYSOCK=" + folder_ + "/" + ipc,
                  "DISPLAY="};

  // A keyboard that stays plugged in: it types one Shift after ten minutes.
  keyboard_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/wtype", "-s", "600000", "-k", "Shift_L"}, folder_, environment_);
  // The keyboard has to show on the seat before the pointer is started; the second wait then asks
  // for both bits together (1 | 2 = 3).
  if (!WaitUntil([&] { return SeatHas(kSeatKeyboard); })) return Fail("the virtual keyboard did not appear");
  if (!StartPointer() || !WaitUntil([&] { return SeatHas(kSeatPointer | kSeatKeyboard); }))
    return Fail("the virtual pointer did not appear");
}

// The devices go first, while their compositor is still there. Sway then has 10 seconds to end on
// SIGTERM before SIGKILL, and it is reaped either way. After Kill or a failed start sway_ is not
// positive and this part is skipped.
HeadlessSway::~HeadlessSway() {
  pointer_.reset();
  keyboard_.reset();
  if (sway_ > 0) {
    kill(sway_, SIGTERM);
    if (!WaitUntil([&] { return waitpid(sway_, nullptr, WNOHANG) == sway_; }, 10000)) {
      kill(sway_, SIGKILL);
      waitpid(sway_, nullptr, 0);
    }
  }
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

int HeadlessSway::Run(const std::string& command) const {
  std::string full;
  for (const std::string& v : environment_) full += v + " ";
  const int status = std::system((full + command).c_str());
  // -1 stands for a shell that did not exit normally, so a comparison with 0 treats it as a
  // failure too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string HeadlessSway::Output(const std::string& command) const {
  std::string full;
  // The assignments are not quoted and cover only the first simple command, so values must hold no
  // spaces.
  for (const std::string& v : environment_) full += v + " ";
  return CaptureOutput(full + command);
}

bool HeadlessSway::SeatHas(int capabilities) const {
  const std::string seats = Output("swaymsg -r -t get_seats");
  const std::string key = "\"capabilities\": ";
  const std::size_t at = seats.find(key);
  // Reads the first seat in the answer. All the bits asked for must be set: with capabilities 2,
  // asking for 3 gives 2 & 3 = 2, which is false. A failed swaymsg has no such key and gives false
  // as well.
  return at != std::string::npos && (std::atoi(seats.c_str() + at + key.size()) & capabilities) == capabilities;
}

bool HeadlessSway::StartPointer() {
  pointer_ = std::make_unique<InputHelper>();
  return pointer_->Start(BinPath("pointer_device"), environment_);
}

// False while there is no helper, as after a start that failed before StartPointer.
bool HeadlessSway::PointerCommand(const std::string& command) { return pointer_ && pointer_->Command(command); }

bool HeadlessSway::MovePointer(int dx, int dy) {
  return PointerCommand("move " + std::to_string(dx) + " " + std::to_string(dy));
}

bool HeadlessSway::Click() { return PointerCommand("click"); }

bool HeadlessSway::PlacePointer(int x, int y) const {
  // Takes a position in the layout, unlike MovePointer, which is relative; "-" is sway's name for
  // the current seat.
  return Run("swaymsg -q seat - cursor set " + std::to_string(x) + " " + std::to_string(y)) == 0;
}

bool HeadlessSway::PressKey(const std::string& keysym) const { return Run("wtype -k " + keysym) == 0; }

bool HeadlessSway::Screenshot(PpmImage* image, const std::string& output) const {
  const std::string file = folder_ + "/screenshot.ppm";
  // The picture is read only if grim succeeded, and the file is removed in both cases, so a later
  // call cannot pick up an old one.
  const bool taken = Run("grim -t ppm -o " + output + " " + file) == 0 && ReadPpm(file, image);
  std::remove(file.c_str());
  return taken;
}

std::string HeadlessSway::AddOutput(int width, int height) {
  // The name is worked out, not asked for: with outputs_ at 1 the next is "HEADLESS-2", or "WL-2"
  // in a host.
  const std::string name = outputPrefix_ + std::to_string(outputs_ + 1);
  if (Run("swaymsg -q create_output") != 0) return "";
  // Counted as soon as it exists, even if its mode fails below, and not lowered by RemoveOutput,
  // so a number is not handed out twice.
  ++outputs_;
  // In a host, the output's window takes the size the host gives it when
  // the host shows it: the mode is set after that, until it holds.
  if (host_ &&
      !WaitUntil([&] { return host_->Output("swaymsg -t get_tree").find("wlroots - " + name) != std::string::npos; }))
    return "";
  const std::string mode = std::to_string(width) + "x" + std::to_string(height);
  // Each try sets the mode again and reads it back. The search goes from the output's name to the
  // next "current_mode" and takes the first width and height after it, so another output's size or
  // the list of modes is not matched by mistake; 9 and 10 are the lengths of the two keys.
  const bool set = WaitUntil([&] {
    if (Run("swaymsg -q output " + name + " mode " + mode) != 0) return false;
    const std::string outputs = Output("swaymsg -t get_outputs");
    std::size_t at = outputs.find("\"name\": \"" + name + "\"");
    if (at != std::string::npos) at = outputs.find("\"current_mode\"", at);
    if (at == std::string::npos) return false;
    const std::size_t w = outputs.find("\"width\": ", at), h = outputs.find("\"height\": ", at);
    return w != std::string::npos && h != std::string::npos && std::atoi(outputs.c_str() + w + 9) == width &&
           std::atoi(outputs.c_str() + h + 10) == height;
  });
  return set ? name : "";
}

bool HeadlessSway::RemoveOutput(const std::string& name) {
  // The window's title is the wlroots Wayland backend's.
  return host_ && host_->Run("swaymsg -q '[title=\"wlroots - " + name + "\"]' kill") == 0;
}

void HeadlessSway::Kill() {
  if (sway_ <= 0) return;
  kill(sway_, SIGKILL);
  waitpid(sway_, nullptr, 0);
  // Already reaped, so the destructor sends no more signals and a second Kill does nothing. The
  // folder and the devices stay until the destructor.
  sway_ = -1;
}
