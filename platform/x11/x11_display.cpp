// The X11 backend: Xlib windows, MIT-SHM presents with an XPutImage fallback,
// a poll() loop over the X connection and a self-pipe for signals. This file
// holds the connection and the display object; the other x11_*.cpp files
// hold one job each.
#include "platform/x11/x11_backend.h"

#include "platform/backends.h"
#include "platform/posix/posix_signal_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

// Outside a trap: another program may destroy our windows (or the host's
// window we draw into) at any moment, so requests on a window that has just
// gone fail until its DestroyNotify arrives. Those errors are expected and
// ignored; any other error goes to Xlib's own handler.
int (*g_defaultErrorHandler)(::Display*, XErrorEvent*) = nullptr;
int IgnoreVanishedWindows(::Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  return g_defaultErrorHandler ? g_defaultErrorHandler(d, e) : 0;
}

}  // namespace

int ScopedErrorTrap::failures = 0;

X11Display::X11Display(::Display* d) : d_(d) {
  if (!g_defaultErrorHandler) g_defaultErrorHandler = XSetErrorHandler(IgnoreVanishedWindows);
  screen_ = DefaultScreen(d_);
  root_ = RootWindow(d_, screen_);
  visual_ = DefaultVisual(d_, screen_);
  depth_ = DefaultDepth(d_, screen_);
  int major, minor;
  Bool pixmaps;
  // A server without the extension (a remote display, say) gets plain images.
  shm_ = XShmQueryExtension(d_) && XShmQueryVersion(d_, &major, &minor, &pixmaps) &&
         std::getenv("VELLORIA_NO_SHM") == nullptr;
  wmDelete_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
  wmProtocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
  wmWindowRole_ = XInternAtom(d_, "WM_WINDOW_ROLE", False);
  netWmPid_ = XInternAtom(d_, "_NET_WM_PID", False);
  netWmState_ = XInternAtom(d_, "_NET_WM_STATE", False);
  netWmFullscreen_ = XInternAtom(d_, "_NET_WM_STATE_FULLSCREEN", False);
  motifHints_ = XInternAtom(d_, "_MOTIF_WM_HINTS", False);
  clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
  utf8_ = XInternAtom(d_, "UTF8_STRING", False);
  selectionTarget_ = XInternAtom(d_, "VELLORIA_SELECTION", False);
  // Close-on-exec: the programs we start must not hold our wake-up.
  if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  fcntl(ConnectionNumber(d_), F_SETFD, FD_CLOEXEC);
  // An invisible cursor for hiding the pointer over our windows.
  char empty[8] = {};
  Pixmap blank = XCreateBitmapFromData(d_, root_, empty, 8, 8);
  XColor black = {};
  blankCursor_ = XCreatePixmapCursor(d_, blank, blank, &black, &black, 0, 0);
  XFreePixmap(d_, blank);
}

X11Display::~X11Display() {
  for (auto& [id, w] : windows_) {
    GiveBackFocus(static_cast<Window>(id), w);
    ReleaseImage(w);
  }
  XFreeCursor(d_, blankCursor_);
  XCloseDisplay(d_);
  StopSendingSignalsTo(wakePipe_[0]);
  close(wakePipe_[0]);
  close(wakePipe_[1]);
}

X11Display::WindowState* X11Display::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

std::unique_ptr<HostDisplay> CreateX11Display() {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  return std::make_unique<X11Display>(d);
}

}  // namespace platform
