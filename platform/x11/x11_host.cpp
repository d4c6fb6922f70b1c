// The X11 backend: what a screen saver's loader does with other programs'
// windows: finding, adopting, raising and grabbing input for them.
#include "platform/x11/x11_backend.h"

#include <X11/Xatom.h>

#include <algorithm>

#include "platform/process.h"

namespace platform {

bool X11Display::HasClass(Window w, const std::string& className) {
  XClassHint hint = {};
  if (!XGetClassHint(d_, w, &hint)) return false;
  const bool match = hint.res_class && className == hint.res_class;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

bool X11Display::FindTopLevelWindow(const std::string& className, const std::string& title) {
  bool found = false;
  ForEachTopLevel([&](Window w) {
    char* name = nullptr;
    if (HasClass(w, className) && XFetchName(d_, w, &name) && name) {
      found = title == name;
      XFree(name);
    }
    return !found;
  });
  return found;
}

bool X11Display::FindTopLevelWindowWithRole(const std::string& className, const std::string& role) {
  bool found = false;
  ForEachTopLevel([&](Window w) {
    if (!HasClass(w, className)) return true;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, wmWindowRole_, 0, 64, False, XA_STRING, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
      found = role == std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return !found;
  });
  return found;
}

WindowId X11Display::FindProcessWindow(int pid) {
  const std::vector<int> family = ProcessFamily(pid);
  Window result = 0;
  // A window manager puts client windows into frames: one level down too.
  ForEachTopLevel([&](Window top) {
    if (OwnedViewable(top, family)) {
      result = top;
      return false;
    }
    ForEachChild(top, [&](Window child) {
      if (OwnedViewable(child, family)) result = child;
      return result == 0;
    });
    return result == 0;
  });
  return result;
}

bool X11Display::AdoptWindow(WindowId child, WindowId parent) {
  ScopedErrorTrap trap(d_);
  // The child keeps its place on the screen (a renderer on the primary
  // monitor stays there inside a cover over every monitor).
  int x = 0, y = 0;
  Window ignored;
  XTranslateCoordinates(d_, static_cast<Window>(child), static_cast<Window>(parent), 0, 0, &x, &y, &ignored);
  XReparentWindow(d_, static_cast<Window>(child), static_cast<Window>(parent), x, y);
  XMapRaised(d_, static_cast<Window>(child));
  return !trap.Failed();
}

void X11Display::RaiseWindow(WindowId window) {
  ScopedErrorTrap trap(d_);
  XRaiseWindow(d_, static_cast<Window>(window));
}

bool X11Display::GrabInput(WindowId window) {
  const Window w = static_cast<Window>(window);
  const bool keyboard = XGrabKeyboard(d_, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  const bool pointer = XGrabPointer(d_, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, None, blankCursor_, CurrentTime) == GrabSuccess;
  XFlush(d_);
  return keyboard && pointer;
}

// X11 has no system-wide "screen saver running" state to set.
void X11Display::SetScreenSaverRunning(bool) {}

// The server grabbed, nobody else's request comes between the look at the
// owner and the taking.
bool X11Display::ClaimRun(const std::string& name) {
  const Atom selection = XInternAtom(d_, name.c_str(), False);
  if (!claimWindow_) claimWindow_ = XCreateSimpleWindow(d_, root_, -1, -1, 1, 1, 0, 0, 0);
  XGrabServer(d_);
  const bool free = XGetSelectionOwner(d_, selection) == None;
  if (free) XSetSelectionOwner(d_, selection, claimWindow_, CurrentTime);
  XUngrabServer(d_);
  return free && XGetSelectionOwner(d_, selection) == claimWindow_;
}

bool X11Display::RunClaimed(const std::string& name) {
  const Window owner = XGetSelectionOwner(d_, XInternAtom(d_, name.c_str(), False));
  return owner != None && owner != claimWindow_;
}

// The window is mapped and carries one of `pids` as its _NET_WM_PID.
bool X11Display::OwnedViewable(Window w, const std::vector<int>& pids) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool owned =
      XGetWindowProperty(d_, w, netWmPid_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 &&
      std::find(pids.begin(), pids.end(), static_cast<int>(*reinterpret_cast<unsigned long*>(data))) != pids.end();
  if (data) XFree(data);
  XWindowAttributes attrs;
  return owned && XGetWindowAttributes(d_, w, &attrs) && attrs.map_state == IsViewable;
}

}  // namespace platform
