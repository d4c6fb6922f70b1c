// A private KDE Plasma compositor for a group of tests: KWin's virtual
// backend (drawn by Mesa's software OpenGL), on a session bus of its own,
// without global shortcuts, and without its lock screen unless asked. The
// installed kwin_wayland carries a file capability (cap_sys_resource) that a
// container refuses to run: a copy of it without the capability runs instead. Input comes from a
// helper that KWin's fake-input protocol accepts (a desktop entry of ours
// grants it). Runs as root in a runtime folder of its own; everything it
// made goes when it does.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/input_helper.h"

class HeadlessKwin {
 public:
  // `outputs` virtual outputs of `width` x `height` logical pixels each, at
  // `scale` ("1.5": 1.5 own pixels to a logical one); with `lockScreen`,
  // KDE's lock screen too, which locks on LockScreen() (or after its idle time).
  HeadlessKwin(int width, int height, int outputs = 1, const std::string& scale = "1", bool lockScreen = false);
  ~HeadlessKwin();
  HeadlessKwin(const HeadlessKwin&) = delete;
  HeadlessKwin& operator=(const HeadlessKwin&) = delete;

  // "" when it runs, else what went wrong (and the compositor's log).
  const std::string& Failure() const { return failure_; }
  // XDG_RUNTIME_DIR, WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, an empty
  // DISPLAY and HOME inside the folder.
  const std::vector<std::string>& Environment() const { return environment_; }
  const std::string& Folder() const { return folder_; }
  // The session's lock through org.freedesktop.ScreenSaver, and whether it holds.
  bool LockScreen() const;
  bool Locked() const;

  // Input, taken when the call returns: a key by its evdev code (57:
  // space), a relative pointer move, a left click.
  bool PressKey(int code) { return input_.Command("key " + std::to_string(code)); }
  bool MovePointer(int dx, int dy) { return input_.Command("move " + std::to_string(dx) + " " + std::to_string(dy)); }
  bool Click() { return input_.Command("click"); }

 private:
  void Start(int width, int height, int outputs, const std::string& scale, bool lockScreen);
  std::string Output(const std::string& command) const;
  void Fail(const std::string& why);

  std::string folder_, failure_;
  std::vector<std::string> environment_;
  pid_t bus_ = -1, kwin_ = -1;
  InputHelper input_;  // the fake-input device, for the compositor's whole life
};
