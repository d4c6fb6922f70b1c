// A desktop of two monitors on one X display, side by side: 1920 x 1080 at
// the left (the primary) and 1280 x 1024 at its right. It is a Xephyr with
// two Xinerama heads, shown on a private Xvfb, with the two declared as
// RandR monitors too. A window manager can be run on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"

class TwoHeadDesktop {
 public:
  struct Head {
    int x, y, width, height;
  };
  static constexpr Head kLeft{0, 0, 1920, 1080}, kRight{1920, 0, 1280, 1024};

  // `options` go to Xephyr ("-extension", "RANDR", say: then only the
  // Xinerama heads tell of the monitors).
  explicit TwoHeadDesktop(const std::vector<std::string>& options = {});
  ~TwoHeadDesktop();
  TwoHeadDesktop(const TwoHeadDesktop&) = delete;
  TwoHeadDesktop& operator=(const TwoHeadDesktop&) = delete;
  // Both servers answer and the monitors are declared.
  bool Running() const { return running_; }
  const XvfbServer& Server() const { return *desktop_; }  // the desktop's display (RunOn)
  const std::string& Name() const { return desktop_->Name(); }

  // Starts "openbox", "xfwm4" or "marco" (the last two on a D-Bus session of
  // their own, with their settings in a scratch folder); true once it
  // manages the display's windows. Stops the one running before.
  bool StartWindowManager(const std::string& name);
  // Ends the window manager and everything it started.
  void StopWindowManager();

 private:
  std::unique_ptr<XvfbServer> host_, desktop_;
  bool running_ = false;
  int windowManager_ = 0;  // the leader of its process group
};
