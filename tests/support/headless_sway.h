// A private sway compositor for one test, on wlroots' headless backend: no
// GPU and no input devices, drawn by the CPU. It runs as the ordinary user
// (sway refuses root) in a runtime folder of its own; the test's programs
// connect to it as root. For its whole life a virtual keyboard and a
// virtual pointer are plugged in, so that every client finds a keyboard and
// a pointer on the seat from its start (a seat that gains a keyboard only
// as a key is typed loses that key). Everything it made goes when it does.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ppm.h"
#include "tests/support/input_helper.h"
#include "tests/support/process.h"

class HeadlessSway {
 public:
  // One output, "HEADLESS-1", of `width` x `height`.
  HeadlessSway(int width, int height);
  // A sway that runs as a client of `host`, each output a window there
  // ("WL-1" on), which can go: the host closes that window. Its first
  // output is `width` x `height`.
  HeadlessSway(int width, int height, const HeadlessSway& host);
  ~HeadlessSway();
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;

  // "" when it runs with its keyboard and pointer, else what went wrong (and
  // the compositor's log).
  const std::string& Failure() const { return failure_; }
  // What a client needs to find it (XDG_RUNTIME_DIR, WAYLAND_DISPLAY and
  // SWAYSOCK), with DISPLAY emptied so that no X server is taken instead.
  const std::vector<std::string>& Environment() const { return environment_; }
  // Its runtime folder: a place for the test's own small files too.
  const std::string& Folder() const { return folder_; }
  // A shell command run with that environment: its exit status, its output.
  int Run(const std::string& command) const;
  std::string Output(const std::string& command) const;

  // One output as it shows now (grim).
  bool Screenshot(PpmImage* image, const std::string& output = "HEADLESS-1") const;
  // Plugs in another output of that size, right of the others; its name
  // ("" on failure).
  std::string AddOutput(int width, int height);
  // Unplugs an output of a sway run in a host (false on failure).
  bool RemoveOutput(const std::string& name);

  // Input, each taken by the compositor when the call returns: a key by its
  // keysym name (wtype), the pointer put at a place of the layout, moved by
  // whole pixels or clicked (the virtual pointer).
  bool PressKey(const std::string& keysym) const;
  bool PlacePointer(int x, int y) const;
  bool MovePointer(int dx, int dy);
  bool Click();

  // Ends the compositor at once, as a crash would.
  void Kill();

 private:
  void Start(int width, int height, const HeadlessSway* host);
  bool SeatHas(int capabilities) const;
  bool StartPointer();
  bool PointerCommand(const std::string& command);
  void Fail(const std::string& why);

  std::string folder_, failure_;
  const HeadlessSway* host_ = nullptr;
  std::string outputPrefix_ = "HEADLESS-";
  std::vector<std::string> environment_;
  pid_t sway_ = -1;
  int outputs_ = 1;
  std::unique_ptr<ChildProcess> keyboard_;
  std::unique_ptr<InputHelper> pointer_;
};
