// What a screen saver's loader needs of the system beyond its own windows:
// finding, adopting and raising other programs' windows, holding the input,
// watching the keyboard and the pointer, and putting the focus back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

class HostDisplay : public Display {
 public:
  // True when a top-level window has both this class and this title.
  virtual bool FindTopLevelWindow(const std::string& className, const std::string& title) = 0;
  // True when a top-level window of this class carries this role.
  virtual bool FindTopLevelWindowWithRole(const std::string& className, const std::string& role) = 0;
  // The first top-level window that process `pid` owns (0 while it has
  // none). On X11 the windows of the processes it started count as its own
  // (ProcessFamily), so that a program started by a wrapper script is found;
  // on Windows only the windows of its first thread count.
  virtual WindowId FindProcessWindow(int pid) = 0;
  // True when a program we start can draw into a window of ours that we
  // name to it (X11: any client into any window, as screen-saver daemons
  // hand theirs over in XSCREENSAVER_WINDOW); false where it cannot.
  virtual bool LendsWindows() { return false; }
  // Makes `child` (another program's window) a child of `parent`, where it
  // stays on the screen.
  virtual bool AdoptWindow(WindowId child, WindowId parent) = 0;
  virtual void RaiseWindow(WindowId window) = 0;
  // Sends every key, button and pointer motion to `window` (a screen
  // saver's cover); false when another program holds the keyboard or pointer.
  virtual bool GrabInput(WindowId window) = 0;
  // True while any key or mouse button is down, or when one was pressed on
  // our windows since the last call.
  virtual bool AnyInputDown() = 0;
  // The pointer in screen coordinates.
  virtual bool PointerOnScreen(int* x, int* y) = 0;
  // Every monitor together, from the top-left corner where a new top-level
  // window is placed: what a screen saver's cover must cover.
  virtual void DesktopSize(int* width, int* height) = 0;
  // Like WaitEvent, but returns after `ms` milliseconds at the latest.
  virtual void WaitEventFor(int ms) = 0;
  // The end of a child process wakes WaitEvent and WaitEventFor.
  virtual void WakeOnChildEnd() = 0;
  // Claims the desktop's one screen-saver run named `name`, held until the
  // program ends: of two programs that claim it in the same instant exactly
  // one gets it. False when another program holds it. X11: a selection, which
  // the server grants to one client; Windows: a named mutex of the session.
  // Where there is no desktop to share the claim is always granted.
  virtual bool ClaimRun(const std::string& /*name*/) { return true; }
  // True when another program holds the claim `name`.
  virtual bool RunClaimed(const std::string& /*name*/) { return false; }
  // Tells the desktop that a screen saver runs (no such notion on X11).
  virtual void SetScreenSaverRunning(bool running) = 0;
  // The keyboard focus as it is now (an opaque value), and putting it back:
  // a focus that has gone since falls back to following the pointer.
  virtual std::uint64_t KeyboardFocus() = 0;
  virtual void RestoreKeyboardFocus(std::uint64_t focus) = 0;
};

// The display a screen saver's loader opens: what OpenDisplay(X11First)
// opens, Wayland left out (no Wayland compositor lets a program adopt
// another's window or grab the input).
std::unique_ptr<HostDisplay> OpenHostDisplay();
// The programs this one starts open the same backend as `display`, unless
// VELLORIA_PLATFORM already chooses one: a loader on a Wayland session's
// XWayland starts a renderer that it can find and adopt there.
void PassDisplayToChildren(const HostDisplay& display);

}  // namespace platform
