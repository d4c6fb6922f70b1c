// The X11 backend: creating, attaching, moving and sizing windows.
#include "platform/x11/x11_backend.h"

#include <X11/Xatom.h>
#include <unistd.h>

namespace platform {

// Makes the window and its WindowState entry but does not map it; ShowWindow or MoveWindow does
// that. Returns 0 when the server refuses the window. A width or height that is not positive falls
// back to 640 or 480, each on its own.
WindowId X11Display::CreateWindow(const WindowDesc& desc) {
  Window parent = desc.parent ? static_cast<Window>(desc.parent) : root_;
  int width = desc.width > 0 ? desc.width : 640;
  int height = desc.height > 0 ? desc.height : 480;
  XSetWindowAttributes attrs = {};
  attrs.background_pixel = PixelFor(desc.background);
  attrs.override_redirect = desc.overrideRedirect ? True : False;
  attrs.event_mask = ExposureMask | StructureNotifyMask;
  // A window that selects no input lets X hand keys and buttons on to its parent.
  if (desc.takesInput)
    attrs.event_mask |=
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
  // A screen saver's cover hears when another window comes over it.
  if (desc.overrideRedirect) attrs.event_mask |= VisibilityChangeMask;
  // XCreateWindow hands back an id without waiting for the server, so a bad parent shows up as an
  // X error, not as a zero id.
  ScopedErrorTrap trap(d_);
  Window w = XCreateWindow(d_, parent, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
  if (trap.Failed() || !w) return 0;
  XStoreName(d_, w, desc.title.c_str());
  XClassHint classHint;
  // XClassHint takes non-const pointers, hence the copy. The class half is what HasClass compares.
  std::string name = desc.className;
  classHint.res_name = name.data();
  classHint.res_class = name.data();
  XSetClassHint(d_, w, &classHint);
  if (!desc.role.empty())
    XChangeProperty(d_, w, wmWindowRole_, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(desc.role.data()), static_cast<int>(desc.role.size()));
  // Format 32 properties are passed as longs even where a long has 64 bits, so the pid must not be
  // handed over as an int. FindProcessWindow finds windows by this property.
  long pid = getpid();
  XChangeProperty(d_, w, netWmPid_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  // With this protocol set, a close request arrives as a ClientMessage, which the message box
  // takes as its end.
  XSetWMProtocols(d_, w, &wmDelete_, 1);
  if (!desc.caption) {
    long hints[5] = {2 /* decorations field */, 0, 0 /* no decorations */, 0, 0};
    XChangeProperty(d_, w, motifHints_, motifHints_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
  }
  // Equal minimum and maximum sizes tell the window manager not to offer resizing.
  if (!desc.sizingBorder) {
    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    XSetWMNormalHints(d_, w, size);
    XFree(size);
  }
  // MoveWindow relies on these: topLevel decides whether coordinates are shifted to the primary
  // monitor, fixed whether the size hints are rewritten.
  WindowState& state = windows_[w];
  state.width = width;
  state.height = height;
  state.owned = true;
  state.topLevel = parent == root_;
  state.fixed = !desc.sizingBorder;
  return w;
}

// Registers an existing window with owned false, so showing, moving and covering skip it and
// DestroyWindow forgets it without destroying it. Returns 0 if the window cannot be queried or
// selected on.
WindowId X11Display::AttachWindow(WindowId existing) {
  Window w = static_cast<Window>(existing);
  XWindowAttributes attrs;
  ScopedErrorTrap trap(d_);
  if (!XGetWindowAttributes(d_, w, &attrs) || trap.Failed()) return 0;
  // XSelectInput replaces this client's whole mask, so the events already selected are kept by
  // or-ing them in.
  XSelectInput(d_, w, attrs.your_event_mask | ExposureMask | StructureNotifyMask);
  if (trap.Failed()) return 0;
  WindowState& state = windows_[w];
  state.width = attrs.width;
  state.height = attrs.height;
  state.owned = false;
  return w;
}

// An unknown id is ignored. The focus goes back first, while the window still exists to be
// compared with the focus holder; the entry is erased last because the steps before it read it.
void X11Display::DestroyWindow(WindowId id) {
  auto it = windows_.find(id);
  if (it == windows_.end()) return;
  GiveBackFocus(static_cast<Window>(id), it->second);
  ReleaseImage(it->second);
  if (it->second.owned) XDestroyWindow(d_, static_cast<Window>(id));
  windows_.erase(it);
  XFlush(d_);
}

void X11Display::ShowWindow(WindowId id) {
  WindowState* w = Find(id);
  if (!w || !w->owned) return;
  XMapRaised(d_, static_cast<Window>(id));
  XFlush(d_);
}

// Moves, sizes, maps and raises in one call. For a top-level window x and y count from the primary
// monitor's corner: with the primary at x 1920, an x of 100 lands at 2020. A size that is not
// positive keeps the recorded one.
void X11Display::MoveWindow(WindowId id, int x, int y, int width, int height) {
  WindowState* w = Find(id);
  if (!w || !w->owned) return;
  if (width <= 0) width = w->width;
  if (height <= 0) height = w->height;
  if (w->topLevel) {
    const MonitorRect primary = PrimaryMonitor();
    x += primary.x;
    y += primary.y;
  }
  // The hints must change before the resize, or a window manager could hold the window to its old
  // fixed size.
  if (w->fixed) {
    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize | PPosition | USPosition;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    size->x = x;
    size->y = y;
    XSetWMNormalHints(d_, static_cast<Window>(id), size);
    XFree(size);
  }
  XMoveResizeWindow(d_, static_cast<Window>(id), x, y, width, height);
  XMapRaised(d_, static_cast<Window>(id));
  w->mapped = true;
  // Records the size at once, so ClientSize is right before the server reports back.
  NoteSize(id, *w, width, height);
  XFlush(d_);
}

void X11Display::SetFullScreen(WindowId id) {
  WindowState* w = Find(id);
  if (!w || !w->owned) return;
  int sw, sh;
  ScreenSize(&sw, &sh);
  w->wantsFocus = true;
  if (WindowManagerRunning()) {
    // Ask for the full-screen state before mapping, and again by message in case it is mapped.
    Atom state = netWmFullscreen_;
    XChangeProperty(d_, static_cast<Window>(id), netWmState_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&state), 1);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(id);
    e.xclient.message_type = netWmState_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // add
    e.xclient.data.l[1] = static_cast<long>(netWmFullscreen_);
    // Sent to the root with the substructure masks, which is where a window manager listens for
    // such requests.
    XSendEvent(d_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
  }
  // Also sizes the window to the primary monitor directly, which does the job when no window
  // manager runs.
  MoveWindow(id, 0, 0, sw, sh);
}

void X11Display::CoverMonitor(WindowId id, const Monitor& monitor) {
  WindowState* w = Find(id);
  if (!w || !w->owned) return;
  // The screen alone: covered as ever.
  if (Monitors().size() == 1) {
    SetFullScreen(id);
    return;
  }
  // One of several: placed on its monitor past any window manager, which
  // cannot be relied on to make a window full screen on the monitor asked
  // for (some cover the whole screen, or the monitor they would have placed
  // the window on). It is raised over every managed window at its map and
  // takes the keyboard then. A window mapped already stays as it is.
  if (!w->mapped) {
    // The server looks at override_redirect when a window is mapped, so it is set before
    // MoveWindow maps it.
    XSetWindowAttributes attrs = {};
    attrs.override_redirect = True;
    XChangeWindowAttributes(d_, static_cast<Window>(id), CWOverrideRedirect, &attrs);
  }
  w->wantsFocus = true;
  // MoveWindow adds the primary's corner to a top-level window, so it is taken off here: primary
  // at x 1920, monitor at 0, passes -1920 and lands at 0.
  const MonitorRect primary = PrimaryMonitor();
  MoveWindow(id, monitor.x - primary.x, monitor.y - primary.y, monitor.width, monitor.height);
}

// Gives the area in root coordinates with right and bottom exclusive: 640x480 at 100,50 gives
// 100,50,740,530. The window need not be registered, and on failure the area is left untouched.
bool X11Display::WindowArea(WindowId id, Rect* area) {
  XWindowAttributes attrs;
  Window child;
  int x = 0, y = 0;
  ScopedErrorTrap trap(d_);
  if (!XGetWindowAttributes(d_, static_cast<Window>(id), &attrs) ||
      !XTranslateCoordinates(d_, static_cast<Window>(id), root_, 0, 0, &x, &y, &child) || trap.Failed())
    return false;
  *area = Rect{x, y, x + attrs.width, y + attrs.height};
  return true;
}

void X11Display::ClientSize(WindowId id, int* width, int* height) {
  WindowState* w = Find(id);
  *width = w ? w->width : 0;
  *height = w ? w->height : 0;
}

// Posts a Size event when the size really differs, so noting the same size twice gives one event.
void X11Display::NoteSize(WindowId id, WindowState& w, int width, int height) {
  if (width == w.width && height == w.height) return;
  w.width = width;
  w.height = height;
  queue_.Push(Event{EventKind::Size, id, width, height});
}

bool X11Display::WindowManagerRunning() {
  // True means look up without creating: if no client ever interned the name, no window manager
  // can have set the property.
  Atom check = XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool running =
      XGetWindowProperty(d_, root_, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && count == 1;
  if (data) XFree(data);
  return running;
}

}  // namespace platform
