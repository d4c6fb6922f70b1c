// The X11 backend: the pointer's position and the cursor over our windows.
#include "platform/x11/x11_backend.h"

namespace platform {

void X11Display::ShowCursor(WindowId id, bool show) {
  WindowState* w = Find(id);
  if (!w) return;
  if (show)
    XUndefineCursor(d_, static_cast<Window>(id));
  else
    XDefineCursor(d_, static_cast<Window>(id), blankCursor_);
  XFlush(d_);
}

bool X11Display::PointerInWindow(WindowId id, int* x, int* y) {
  Window rootReturn, child;
  int rx, ry, wx, wy;
  unsigned mask;
  // False means the pointer is on another X screen, and x and y stay untouched. On true they are
  // relative to the window and may be negative or beyond its size.
  if (!XQueryPointer(d_, static_cast<Window>(id), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  *x = wx;
  *y = wy;
  return true;
}

bool X11Display::PointerOnScreen(int* x, int* y) {
  Window r, c;
  int wx, wy;
  unsigned mask;
  // Xlib writes the root coordinates straight into x and y; the window-relative pair is dropped.
  return XQueryPointer(d_, root_, &r, &c, x, y, &wx, &wy, &mask);
}

}  // namespace platform
