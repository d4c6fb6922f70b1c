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
