/*
 * Reads and changes the state of an X display for tests. Each free function opens its own
 * connection, does one job and closes it, so calls share nothing on the client side.
 * DeclaredMonitors and StackMarker instead hold their connection for the object's life, as the
 * server drops their monitors or window when it closes. Xlib buffers requests, so functions that
 * change something end with XSync, which returns once the server has processed them.
 */
#include "tests/support/screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

bool ReadScreen(const std::string& displayName, PpmImage* image) {
  Display* d = XOpenDisplay(displayName.c_str());
  if (!d) return false;
  Window root = DefaultRootWindow(d);
  XWindowAttributes attrs;
  XGetWindowAttributes(d, root, &attrs);
  XImage* xi = XGetImage(d, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
  bool ok = xi != nullptr;
  if (ok) {
    image->width = attrs.width;
    image->height = attrs.height;
    image->pixels.resize(static_cast<std::size_t>(attrs.width) * attrs.height);
    // XGetPixel deals with the image's row padding and byte order. The mask drops what lies above
    // the low 24 bits; that these read as 0xRRGGBB rests on the root window's visual.
    for (int y = 0; y < attrs.height; ++y)
      for (int x = 0; x < attrs.width; ++x)
        image->pixels[static_cast<std::size_t>(y) * attrs.width + x] = XGetPixel(xi, x, y) & 0xFFFFFF;
    XDestroyImage(xi);
  }
  XCloseDisplay(d);
  return ok;
}

std::uint32_t ScreenPixel(const std::string& displayName, int x, int y) {
  PpmImage screen;
  // ReadScreen masks pixels to 24 bits, so 0xFFFFFFFF cannot be a real colour. The coordinates
  // must lie on the screen, as At does not check them.
  if (!ReadScreen(displayName, &screen)) return 0xFFFFFFFF;
  return screen.At(x, y);
}

int DestroyWindowsOfClass(const std::string& displayName, const std::string& className) {
  Display* d = XOpenDisplay(displayName.c_str());
  if (!d) return 0;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  int destroyed = 0;
  // Only direct children of the root are listed; a window that a window manager has put inside a
  // frame is not found here.
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XClassHint hint = {};
      // A window without a class is skipped. Otherwise both hint strings belong to the caller and
      // are freed below.
      if (!XGetClassHint(d, children[i], &hint)) continue;
      if (hint.res_class && className == hint.res_class) {
        XDestroyWindow(d, children[i]);
        ++destroyed;
      }
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    if (children) XFree(children);
  }
  XSync(d, False);
  XCloseDisplay(d);
  return destroyed;
}

unsigned long KeyboardFocusOf(const std::string& displayName) {
  Display* d = XOpenDisplay(displayName.c_str());
  // 0 is also X's None, so an unreachable display and one without any focus look the same.
  if (!d) return 0;
  Window focus = 0;
  int revert;
  XGetInputFocus(d, &focus, &revert);
  XCloseDisplay(d);
  return focus;
}

void SetKeyboardFocusOf(const std::string& displayName, unsigned long window) {
  Display* d = XOpenDisplay(displayName.c_str());
  if (!d) return;
  // Should the window stop being viewable, the focus falls back to following the pointer.
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
}

bool PointerIsAt(const std::string& displayName, int x, int y) {
  Display* d = XOpenDisplay(displayName.c_str());
  if (!d) return false;
  Window root, child;
  int rootX = -1, rootY = -1, winX, winY;
  unsigned mask;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
  XCloseDisplay(d);
  return rootX == x && rootY == y;
}

DeclaredMonitors::DeclaredMonitors(const std::string& displayName, const std::vector<DeclaredMonitor>& monitors,
                                   int primary) {
  display_ = XOpenDisplay(displayName.c_str());
  if (!display_) return;
  int event, error, major = 0, minor = 0;
  // Monitor objects came with RandR 1.5: a server reporting 1.4 is refused, 1.5 or 2.0 accepted.
  // When refused, the loop below declares nothing.
  declared_ = XRRQueryExtension(display_, &event, &error) && XRRQueryVersion(display_, &major, &minor) &&
              (major > 1 || (major == 1 && minor >= 5));
  for (std::size_t i = 0; declared_ && i < monitors.size(); ++i) {
    // Allocated with no outputs, so the monitor is a plain rectangle tied to no real connector.
    XRRMonitorInfo* m = XRRAllocateMonitor(display_, 0);
    m->name = XInternAtom(display_, ("DECLARED-" + std::to_string(i)).c_str(), False);
    // An index outside the list, such as -1, marks none of them as primary.
    m->primary = static_cast<int>(i) == primary;
    m->automatic = False;
    m->x = monitors[i].x;
    m->y = monitors[i].y;
    m->width = monitors[i].width;
    m->height = monitors[i].height;
    m->mwidth = monitors[i].width / 4;  // millimetres: about 100 dots per inch
    m->mheight = monitors[i].height / 4;
    XRRSetMonitor(display_, DefaultRootWindow(display_), m);
    XRRFreeMonitors(m);
  }
  XSync(display_, False);
}

DeclaredMonitors::~DeclaredMonitors() {
  if (display_) XCloseDisplay(display_);
}

StackMarker::StackMarker(const std::string& displayName, int x, int y) {
  display_ = XOpenDisplay(displayName.c_str());
  if (!display_) return;
  XSetWindowAttributes attributes = {};
  // Window managers leave override-redirect windows alone, so the marker is not framed and stays a
  // direct child of the root, where Covered looks for it. It is not shown until Raise maps it.
  attributes.override_redirect = True;
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, 1, 1, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect, &attributes);
}

StackMarker::~StackMarker() {
  if (display_) XCloseDisplay(display_);
}

bool StackMarker::Raise() {
  if (!display_) return false;
  XMapRaised(display_, window_);
  XSync(display_, False);
  return true;
}

bool StackMarker::Covered() {
  if (!display_) return false;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return false;
  // Bottom to top: a window shown above the marker comes after it.
  bool above = false, covered = false;
  // `above` is updated after the test, so the marker never counts as covering itself. With
  // children A, marker, B only B is examined, and it counts only if viewable. Positions are not
  // compared: a window above the marker in the stack counts even where the two do not overlap.
  for (unsigned i = 0; i < count && !covered; ++i) {
    XWindowAttributes attributes;
    if (above && XGetWindowAttributes(display_, children[i], &attributes)) covered = attributes.map_state == IsViewable;
    above = above || children[i] == window_;
  }
  if (children) XFree(children);
  return covered;
}
