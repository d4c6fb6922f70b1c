#include "tests/support/screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>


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
    for (int y = 0; y < attrs.height; ++y)
      for (int x = 0; x < attrs.width; ++x)
        image->pixels[static_cast<std::size_t>(y) * attrs.width + x] = XGetPixel(xi, x, y) & 0xFFFFFF;
    XDestroyImage(xi);
  }
  XCloseDisplay(d);
  return ok;
}

int DestroyWindowsOfClass(const std::string& displayName, const std::string& className) {
  Display* d = XOpenDisplay(displayName.c_str());
  if (!d) return 0;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  int destroyed = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XClassHint hint = {};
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
  XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
}
