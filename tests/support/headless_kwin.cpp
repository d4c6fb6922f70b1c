/*
 * Starts a session bus, a copied KWin and an input helper in one scratch folder, and takes them
 * down again. Start runs inside the constructor and stops at the first step that fails, leaving
 * the reason in failure_, so a caller has to look at Failure() before using the object.
 * environment_ ties the parts together: the bus, KWin, the helper and the busctl commands all meet
 * through the paths it names.
 */
#include "tests/support/headless_kwin.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

HeadlessKwin::HeadlessKwin(int width, int height, int outputs, const std::string& scale, bool lockScreen) {
  Start(width, height, outputs, scale, lockScreen);
}

void HeadlessKwin::Fail(const std::string& why) {
  // Keeps the first reason only. The log is read at this moment, so the log part is empty when
  // KWin has not run yet.
  if (failure_.empty()) failure_ = why + "; KWin's log:\n" + FileBytes(folder_ + "/kwin.log");
}

void HeadlessKwin::Start(int width, int height, int outputs, const std::string& scale, bool lockScreen) {
  folder_ = MakeScratchFolder("velloria-kwin");
  if (chmod(folder_.c_str(), 0700) != 0) return Fail("the runtime folder cannot be made private");
  // A plain copy leaves the file capability behind.
  std::error_code error;
  const std::string kwin = folder_ + "/kwin_wayland";
  if (!std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin, error))
    return Fail("kwin_wayland cannot be copied: " + error.message());
  // The desktop entry that grants the input helper KWin's fake input.
  const std::string applications = folder_ + "/share/applications";
  // KWin matches a client's executable against the desktop entries, so Exec has to name the same
  // binary that input_ starts below, and the entry has to lie under a folder listed in
  // XDG_DATA_DIRS.
  if (!platform::MakeDirectories(applications) ||
      !platform::WriteFileReplacing(applications + "/velloria-test-input.desktop",
                                    "[Desktop Entry]\nType=Application\nName=Test input\nNoDisplay=true\n"
                                    "Exec=" +
                                        BinPath("kwin_input") +
                                        "\n"
                                        "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n"))
    return Fail("the input helper's desktop entry cannot be written");

  const std::string bus = folder_ + "/bus";
  environment_ = {"XDG_RUNTIME_DIR=" + folder_, "WAYLAND_DISPLAY=wayland-velloria",
                  "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus, "DISPLAY=", "HOME=" + folder_};
  bus_ = StartSessionBus(bus);
  if (bus_ < 0) return Fail("the session bus did not start");
  // Extends a copy, so that these two settings reach KWin but neither the helper nor the commands
  // run by Output.
  std::vector<std::string> variables = environment_;
  variables.push_back("QT_QPA_PLATFORM=offscreen");
  variables.push_back("XDG_DATA_DIRS=" + folder_ + "/share:/usr/share");
  std::vector<std::string> args = {kwin,
                                   "--virtual",
                                   "--width",
                                   std::to_string(width),
                                   "--height",
                                   std::to_string(height),
                                   "--output-count",
                                   std::to_string(outputs),
                                   "--scale",
                                   scale,
                                   "--socket",
                                   "wayland-velloria",
                                   "--no-global-shortcuts"};
  if (!lockScreen) args.push_back("--no-lockscreen");
  kwin_ = StartWithEnvironment(args, variables, folder_ + "/kwin.log");
  // Up once its socket is there; then the input device.
  bool ended = false;
  struct stat about;
  WaitUntil(
      [&] {
        // WNOHANG makes this a poll, and it reaps KWin if it has ended. The process number is then
        // free for reuse, which is why kwin_ goes back to -1 below.
        ended = waitpid(kwin_, nullptr, WNOHANG) == kwin_;
        return ended || stat((folder_ + "/wayland-velloria").c_str(), &about) == 0;
      },
      30000);
  if (ended) {
    kwin_ = -1;
    return Fail("KWin ended at its start");
  }
  // A wait that ran out of its 30 seconds also arrives here, hence the two causes in the message.
  if (!input_.Start(BinPath("kwin_input"), environment_)) Fail("KWin did not start, or lets no input in");
}

// KWin ends before the bus it is connected to, and the folder goes last because it holds the bus
// socket and KWin's binary.
HeadlessKwin::~HeadlessKwin() {
  EndProcess(&kwin_);
  EndProcess(&bus_);
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::string HeadlessKwin::Output(const std::string& command) const {
  std::string full;
  // The shell applies NAME=value words to the first simple command only, and they are not quoted,
  // so no value may contain a space.
  for (const std::string& v : environment_) full += v + " ";
  return CaptureOutput(full + command);
}

bool HeadlessKwin::LockScreen() const {
  // Lock returns no value, so on success the exit status is the whole output; an error text before
  // it makes the comparison fail.
  return Output(
             "busctl --user call org.freedesktop.ScreenSaver /ScreenSaver org.freedesktop.ScreenSaver Lock "
             "2>&1; echo $?") == "0\n";
}

bool HeadlessKwin::Locked() const {
  // busctl prints the type and then the value. Any other answer, an error included, counts as not
  // locked.
  return Output(
             "busctl --user call org.freedesktop.ScreenSaver /ScreenSaver org.freedesktop.ScreenSaver "
             "GetActive 2>&1") == "b true\n";
}
