// A private GNOME compositor for a group of tests: mutter's headless
// backend with virtual monitors, on a session bus of its own (where its
// idle monitor and its remote-desktop input live), beside a stand-in for
// the part of GNOME's session manager that holds idle inhibitors. Runs as
// root in a runtime folder of its own; everything it made goes when it does.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/input_helper.h"

class HeadlessMutter {
 public:
  // One virtual monitor of each size, in that order.
  explicit HeadlessMutter(const std::vector<std::pair<int, int>>& monitors);
  ~HeadlessMutter();
  HeadlessMutter(const HeadlessMutter&) = delete;
  HeadlessMutter& operator=(const HeadlessMutter&) = delete;

  // "" when it runs, else what went wrong (and the compositor's log).
  const std::string& Failure() const { return failure_; }
  // XDG_RUNTIME_DIR, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, an empty
  // DISPLAY (no X server taken instead) and HOME inside the folder.
  const std::vector<std::string>& Environment() const { return environment_; }
  const std::string& Folder() const { return folder_; }
  // A shell command's output, run with that environment.
  std::string Output(const std::string& command) const;

  // Input through the remote-desktop interface, taken when the call returns:
  // a key by its keysym (0x20: space), a relative pointer move, a left click.
  // Its keyboard and pointer are there from the start, as a desktop's are.
  bool PressKey(unsigned keysym) { return input_ && input_->Command("key " + std::to_string(keysym)); }
  bool MovePointer(int dx, int dy) {
    return input_ && input_->Command("move " + std::to_string(dx) + " " + std::to_string(dy));
  }
  bool Click() { return input_ && input_->Command("click"); }
  // An application's idle inhibitor through the session manager; its cookie
  // (0 on failure), and its end.
  unsigned InhibitIdle() const;
  bool Uninhibit(unsigned cookie) const;

 private:
  void Start(const std::vector<std::pair<int, int>>& monitors);
  void Fail(const std::string& why);

  std::string folder_, failure_;
  std::vector<std::string> environment_;
  pid_t bus_ = -1, manager_ = -1, mutter_ = -1;
  std::unique_ptr<InputHelper> input_;  // the remote-desktop session's devices
};
