// The X11 backend: Xlib windows, MIT-SHM presents with an XPutImage fallback,
// a poll() loop over the X connection and a self-pipe for signals.
#include "platform/clock.h"
#include "platform/font.h"
#include "platform/platform.h"
#include "platform/x11/x11_keys.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

namespace platform {
namespace {

int g_signalPipe[2] = {-1, -1};

// Bytes in the wake pipe: a termination signal asks to quit, a child's end
// only wakes the wait.
constexpr char kQuitByte = 'q';
constexpr char kChildByte = 'c';

void OnTerminateSignal(int) {
  char byte = kQuitByte;
  ssize_t ignored = write(g_signalPipe[1], &byte, 1);
  (void)ignored;
}

void OnChildSignal(int) {
  const int saved = errno;
  char byte = kChildByte;
  ssize_t ignored = write(g_signalPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

// Catches the errors of requests that may fail for reasons outside our
// control (shared memory, windows of other programs) between Begin and End.
struct ScopedErrorTrap {
  static int failures;
  static int Handler(::Display*, XErrorEvent*) {
    ++failures;
    return 0;
  }
  ::Display* display;
  int (*previous)(::Display*, XErrorEvent*);
  explicit ScopedErrorTrap(::Display* d) : display(d) {
    XSync(display, False);
    failures = 0;
    previous = XSetErrorHandler(Handler);
  }
  bool Failed() {
    XSync(display, False);
    return failures != 0;
  }
  ~ScopedErrorTrap() {
    XSync(display, False);
    XSetErrorHandler(previous);
  }
};
int ScopedErrorTrap::failures = 0;

// Outside a trap: another program may destroy our windows (or the host's
// window we draw into) at any moment, so requests on a window that has just
// gone fail until its DestroyNotify arrives. Those errors are expected and
// ignored; any other error goes to Xlib's own handler.
int (*g_defaultErrorHandler)(::Display*, XErrorEvent*) = nullptr;
int IgnoreVanishedWindows(::Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  return g_defaultErrorHandler ? g_defaultErrorHandler(d, e) : 0;
}

class X11Display : public Display {
 public:
  explicit X11Display(::Display* d) : d_(d) {
    if (!g_defaultErrorHandler) g_defaultErrorHandler = XSetErrorHandler(IgnoreVanishedWindows);
    screen_ = DefaultScreen(d_);
    root_ = RootWindow(d_, screen_);
    visual_ = DefaultVisual(d_, screen_);
    depth_ = DefaultDepth(d_, screen_);
    int major, minor;
    Bool pixmaps;
    shm_ = XShmQueryVersion(d_, &major, &minor, &pixmaps) && std::getenv("VELLORIA_NO_SHM") == nullptr;
    wmDelete_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
    wmProtocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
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

  ~X11Display() override {
    for (auto& [id, w] : windows_) {
      GiveBackFocus(static_cast<Window>(id), w);
      ReleaseImage(w);
    }
    XFreeCursor(d_, blankCursor_);
    XCloseDisplay(d_);
    if (g_signalPipe[0] == wakePipe_[0]) g_signalPipe[0] = g_signalPipe[1] = -1;
    close(wakePipe_[0]);
    close(wakePipe_[1]);
  }

  const char* Name() const override { return "x11"; }

  WindowId CreateWindow(const WindowDesc& desc) override {
    Window parent = desc.parent ? static_cast<Window>(desc.parent) : root_;
    int width = desc.width > 0 ? desc.width : 640;
    int height = desc.height > 0 ? desc.height : 480;
    XSetWindowAttributes attrs = {};
    attrs.background_pixel = PixelFor(desc.background);
    attrs.override_redirect = desc.overrideRedirect ? True : False;
    attrs.event_mask = ExposureMask | StructureNotifyMask;
    // A window that selects no input lets X hand keys and buttons on to its parent.
    if (desc.takesInput)
      attrs.event_mask |= KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          FocusChangeMask;
    // A screen saver's cover hears when another window comes over it.
    if (desc.overrideRedirect) attrs.event_mask |= VisibilityChangeMask;
    ScopedErrorTrap trap(d_);
    Window w = XCreateWindow(d_, parent, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
    if (trap.Failed() || !w) return 0;
    XStoreName(d_, w, desc.title.c_str());
    XClassHint classHint;
    std::string name = desc.className;
    classHint.res_name = name.data();
    classHint.res_class = name.data();
    XSetClassHint(d_, w, &classHint);
    long pid = getpid();
    XChangeProperty(d_, w, netWmPid_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    XSetWMProtocols(d_, w, &wmDelete_, 1);
    if (!desc.caption) {
      long hints[5] = {2 /* decorations field */, 0, 0 /* no decorations */, 0, 0};
      XChangeProperty(d_, w, motifHints_, motifHints_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    }
    if (!desc.sizingBorder) {
      XSizeHints* size = XAllocSizeHints();
      size->flags = PMinSize | PMaxSize;
      size->min_width = size->max_width = width;
      size->min_height = size->max_height = height;
      XSetWMNormalHints(d_, w, size);
      XFree(size);
    }
    WindowState& state = windows_[w];
    state.width = width;
    state.height = height;
    state.owned = true;
    state.fixed = !desc.sizingBorder;
    return w;
  }

  WindowId AttachWindow(WindowId existing) override {
    Window w = static_cast<Window>(existing);
    XWindowAttributes attrs;
    ScopedErrorTrap trap(d_);
    if (!XGetWindowAttributes(d_, w, &attrs) || trap.Failed()) return 0;
    XSelectInput(d_, w, attrs.your_event_mask | ExposureMask | StructureNotifyMask);
    if (trap.Failed()) return 0;
    WindowState& state = windows_[w];
    state.width = attrs.width;
    state.height = attrs.height;
    state.owned = false;
    return w;
  }

  WindowId RootWindowId() override { return root_; }

  void DestroyWindow(WindowId id) override {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    GiveBackFocus(static_cast<Window>(id), it->second);
    ReleaseImage(it->second);
    if (it->second.owned) XDestroyWindow(d_, static_cast<Window>(id));
    windows_.erase(it);
    XFlush(d_);
  }

  void ShowWindow(WindowId id) override {
    WindowState* w = Find(id);
    if (!w || !w->owned) return;
    XMapRaised(d_, static_cast<Window>(id));
    XFlush(d_);
  }

  void MoveWindow(WindowId id, int x, int y, int width, int height) override {
    WindowState* w = Find(id);
    if (!w || !w->owned) return;
    if (width <= 0) width = w->width;
    if (height <= 0) height = w->height;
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
    NoteSize(id, *w, width, height);
    XFlush(d_);
  }

  void SetFullScreen(WindowId id) override {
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
      XSendEvent(d_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
    }
    MoveWindow(id, 0, 0, sw, sh);
  }

  void ClientSize(WindowId id, int* width, int* height) override {
    WindowState* w = Find(id);
    *width = w ? w->width : 0;
    *height = w ? w->height : 0;
  }

  void Present(WindowId id, const PixelView& source, int sourceX, int sourceY, int width, int height,
               int targetX, int targetY) override {
    const Rect rect{sourceX, sourceY, sourceX + width, sourceY + height};
    PresentRects(id, source, &rect, 1, targetX - sourceX, targetY - sourceY);
  }

  // Each rectangle is converted into its own place of a window-sized image,
  // which so keeps what was last shown in every pixel; once all of it has
  // been shown, many small rectangles go to the server as fewer larger ones.
  void PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                    int targetY) override {
    WindowState* w = Find(id);
    if (!w || count <= 0) return;
    if (!EnsureImage(*w, w->width, w->height)) return;
    auto* pixels = reinterpret_cast<std::uint8_t*>(w->image->data);
    const std::ptrdiff_t pitch = w->image->bytes_per_line;
    converted_.clear();
    for (int i = 0; i < count; ++i) {
      int sourceX, sourceY, x, y, width, height;
      if (!ClipPresentRect(rects[i], targetX, targetY, w->width, w->height, &sourceX, &sourceY, &x, &y, &width, &height))
        continue;
      ConvertRows(source, sourceX, sourceY, width, height,
                  reinterpret_cast<std::uint32_t*>(pixels + y * pitch + 4 * static_cast<std::ptrdiff_t>(x)), pitch);
      converted_.push_back(Rect{x, y, x + width, y + height});
      if (width == w->width && height == w->height) w->imageShown = true;
    }
    if (converted_.empty()) return;
    const std::vector<Rect>* puts = &converted_;
    if (w->imageShown && converted_.size() > 1) {
      JoinIntoBands(converted_, &joined_);
      puts = &joined_;
    }
    GC gc = DefaultGC(d_, screen_);
    for (const Rect& r : *puts) {
      if (w->shmAttached)
        XShmPutImage(d_, static_cast<Window>(id), gc, w->image, r.left, r.top, r.left, r.top, r.right - r.left,
                     r.bottom - r.top, False);
      else
        XPutImage(d_, static_cast<Window>(id), gc, w->image, r.left, r.top, r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    }
    if (w->shmAttached)
      XSync(d_, False);  // the segment is written again by the next present
    else
      XFlush(d_);
  }

  void SetTimer(WindowId id, int periodMs) override {
    WindowState* w = Find(id);
    if (!w) return;
    w->timerPeriod = periodMs;
    w->timerDue = MonotonicMilliseconds() + periodMs;
  }

  bool PeekEvent(Event* event) override {
    DrainWakePipe();
    if (quitPending_) {
      quitPending_ = false;
      *event = Event{EventKind::Quit};
      event->code = quitCode_;
      return true;
    }
    if (!queued_.empty()) {
      *event = queued_.front();
      queued_.pop_front();
      return true;
    }
    while (XPending(d_)) {
      XEvent xe;
      XNextEvent(d_, &xe);
      if (Translate(xe, event)) return true;
    }
    // The timer fires only when nothing else is waiting.
    std::uint32_t now = MonotonicMilliseconds();
    for (auto& [id, w] : windows_) {
      if (w.timerPeriod > 0 && static_cast<std::int32_t>(now - w.timerDue) >= 0) {
        w.timerDue = now + w.timerPeriod;
        *event = Event{EventKind::Timer, id};
        return true;
      }
    }
    return false;
  }

  void WaitEvent() override {
    if (EventReady()) return;
    int timeout = -1;
    std::uint32_t now = MonotonicMilliseconds();
    for (auto& [id, w] : windows_) {
      if (w.timerPeriod <= 0) continue;
      int left = std::max(0, static_cast<int>(static_cast<std::int32_t>(w.timerDue - now)));
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    poll(fds, 2, timeout);
  }

  void PostQuit(int code) override {
    quitPending_ = true;
    quitCode_ = code;
  }

  void QuitOnTerminateSignal() override {
    g_signalPipe[0] = wakePipe_[0];
    g_signalPipe[1] = wakePipe_[1];
    struct sigaction sa = {};
    sa.sa_handler = OnTerminateSignal;
    sigemptyset(&sa.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &sa, nullptr);
  }

  void WakeOnChildEnd() override {
    g_signalPipe[0] = wakePipe_[0];
    g_signalPipe[1] = wakePipe_[1];
    struct sigaction sa = {};
    sa.sa_handler = OnChildSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);
  }

  void ShowCursor(WindowId id, bool show) override {
    WindowState* w = Find(id);
    if (!w) return;
    if (show)
      XUndefineCursor(d_, static_cast<Window>(id));
    else
      XDefineCursor(d_, static_cast<Window>(id), blankCursor_);
    XFlush(d_);
  }

  bool CursorPosition(WindowId id, int* x, int* y) override {
    Window rootReturn, child;
    int rx, ry, wx, wy;
    unsigned mask;
    if (!XQueryPointer(d_, static_cast<Window>(id), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    *x = wx;
    *y = wy;
    return true;
  }

  void ScreenSize(int* width, int* height) override {
    *width = DisplayWidth(d_, screen_);
    *height = DisplayHeight(d_, screen_);
  }

  int ModifierState() override {
    char keys[32];
    XQueryKeymap(d_, keys);
    auto held = [&](KeySym sym) {
      KeyCode code = XKeysymToKeycode(d_, sym);
      return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
    };
    int bits = 0;
    if (held(XK_Shift_L) || held(XK_Shift_R)) bits |= kShift;
    if (held(XK_Control_L) || held(XK_Control_R)) bits |= kControl;
    if (held(XK_Alt_L) || held(XK_Alt_R)) bits |= kAlt;
    return bits;
  }

  bool ClipboardText(std::string* text) override {
    // An owner that offers no UTF-8 text may still offer Latin-1.
    for (Atom target : {utf8_, static_cast<Atom>(XA_STRING)})
      if (ClipboardTextAs(target, text)) return true;
    return false;
  }

  bool ClipboardTextAs(Atom target, std::string* text) {
    if (windows_.empty()) return false;
    Window requestor = static_cast<Window>(windows_.begin()->first);
    if (XGetSelectionOwner(d_, clipboard_) == None) return false;
    XConvertSelection(d_, clipboard_, target, selectionTarget_, requestor, CurrentTime);
    XFlush(d_);
    // Wait a bounded time for the owner's answer, keeping every other event.
    std::uint32_t start = MonotonicMilliseconds();
    while (static_cast<std::int32_t>(MonotonicMilliseconds() - start) < 500) {
      XEvent xe;
      if (XCheckTypedWindowEvent(d_, requestor, SelectionNotify, &xe)) {
        if (xe.xselection.property == None) return false;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(d_, requestor, selectionTarget_, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        if (!data) return false;
        *text = Utf8ToLatin1(reinterpret_cast<const char*>(data), count, type == utf8_);
        XFree(data);
        return true;
      }
      pollfd fd = {ConnectionNumber(d_), POLLIN, 0};
      poll(&fd, 1, 10);
    }
    return false;
  }

  void MessageBox(const std::string& text, const std::string& caption) override;

  std::uint32_t Milliseconds() override { return MonotonicMilliseconds(); }

  bool FindTopLevelWindow(const std::string& className, const std::string& title) override {
    bool found = false;
    ForEachTopLevel([&](Window w) {
      XClassHint hint = {};
      char* name = nullptr;
      bool match = false;
      if (XGetClassHint(d_, w, &hint)) {
        match = hint.res_class && className == hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
      }
      if (match && XFetchName(d_, w, &name) && name) {
        found = title == name;
        XFree(name);
      }
      return !found;
    });
    return found;
  }

  WindowId FindProcessWindow(int pid) override {
    Window result = 0;
    // A window manager puts client windows into frames: one level down too.
    ForEachTopLevel([&](Window top) {
      if (OwnedViewable(top, pid)) {
        result = top;
        return false;
      }
      ForEachChild(top, [&](Window child) {
        if (OwnedViewable(child, pid)) result = child;
        return result == 0;
      });
      return result == 0;
    });
    return result;
  }

  bool AdoptWindow(WindowId child, WindowId parent) override {
    ScopedErrorTrap trap(d_);
    XReparentWindow(d_, static_cast<Window>(child), static_cast<Window>(parent), 0, 0);
    XMapRaised(d_, static_cast<Window>(child));
    return !trap.Failed();
  }

  void RaiseWindow(WindowId window) override {
    ScopedErrorTrap trap(d_);
    XRaiseWindow(d_, static_cast<Window>(window));
  }

  bool GrabInput(WindowId window) override {
    const Window w = static_cast<Window>(window);
    const bool keyboard = XGrabKeyboard(d_, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const bool pointer = XGrabPointer(d_, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                      GrabModeAsync, GrabModeAsync, None, blankCursor_, CurrentTime) == GrabSuccess;
    XFlush(d_);
    return keyboard && pointer;
  }

  bool WindowExists(WindowId window) override {
    ScopedErrorTrap trap(d_);
    XWindowAttributes attrs;
    return XGetWindowAttributes(d_, static_cast<Window>(window), &attrs) && !trap.Failed();
  }

  bool AnyInputDown() override {
    // Held now: the keymap and the pointer's buttons. Pressed since the last
    // call: key and button presses that reached our own windows.
    bool pressed = inputSeen_;
    inputSeen_ = false;
    char keys[32];
    XQueryKeymap(d_, keys);
    for (char k : keys) pressed = pressed || k != 0;
    Window r, c;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return pressed || (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
  }

  bool PointerPosition(int* x, int* y) override {
    Window r, c;
    int wx, wy;
    unsigned mask;
    return XQueryPointer(d_, root_, &r, &c, x, y, &wx, &wy, &mask);
  }

  // X11 has no system-wide "screen saver running" state to set.
  void SetScreenSaverRunning(bool) override {}

  std::uint64_t KeyboardFocus() override {
    Window focus;
    int revert;
    XGetInputFocus(d_, &focus, &revert);
    return focus;
  }

  void RestoreKeyboardFocus(std::uint64_t focus) override {
    // Reverting to the pointer keeps the keyboard alive if the window goes.
    ScopedErrorTrap trap(d_);
    XSetInputFocus(d_, static_cast<Window>(focus), RevertToPointerRoot, CurrentTime);
    if (trap.Failed()) XSetInputFocus(d_, PointerRoot, RevertToPointerRoot, CurrentTime);
  }

  void WaitEventFor(int ms) override {
    if (EventReady()) return;
    pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    poll(fds, 2, ms);
  }

 private:
  struct WindowState {
    int width = 0, height = 0;
    bool owned = false;
    bool fixed = false;
    bool wantsFocus = false;
    bool tookFocus = false;
    Window focusBefore = PointerRoot;  // what had the keyboard when we took it
    int timerPeriod = 0;
    std::uint32_t timerDue = 0;
    XImage* image = nullptr;
    XShmSegmentInfo shmInfo = {};
    bool shmAttached = false;
    bool imageShown = false;  // every pixel of the image has been put to the window
  };

  // Every request costs the server about as much as copying a few thousand
  // pixels: rectangles are cut into bands of rows, and within a band those
  // less than kJoinGap apart are put as one.
  static constexpr int kBandRows = 32;
  static constexpr int kJoinGap = 128;
  static void JoinIntoBands(const std::vector<Rect>& in, std::vector<Rect>* out) {
    struct Span {
      int band;
      Rect rect;
    };
    std::vector<Span> spans;
    for (const Rect& r : in)
      for (int band = r.top / kBandRows; band * kBandRows < r.bottom; ++band)
        spans.push_back(Span{band, Rect{r.left, std::max(r.top, band * kBandRows), r.right,
                                        std::min(r.bottom, (band + 1) * kBandRows)}});
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
      return a.band != b.band ? a.band < b.band : a.rect.left < b.rect.left;
    });
    out->clear();
    int band = -1;
    for (const Span& s : spans) {
      if (s.band == band && s.rect.left <= out->back().right + kJoinGap) {
        Rect& joined = out->back();
        joined.right = std::max(joined.right, s.rect.right);
        joined.top = std::min(joined.top, s.rect.top);
        joined.bottom = std::max(joined.bottom, s.rect.bottom);
      } else {
        out->push_back(s.rect);
        band = s.band;
      }
    }
  }

  // Calls `visit` for each child of `parent`, top of the stack first, until it returns false.
  template <typename Visit>
  void ForEachChild(Window parent, Visit visit) {
    ScopedErrorTrap trap(d_);
    Window r, p, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d_, parent, &r, &p, &children, &count)) return;
    for (unsigned i = count; i-- > 0;)
      if (!visit(children[i])) break;
    if (children) XFree(children);
  }
  template <typename Visit>
  void ForEachTopLevel(Visit visit) {
    ForEachChild(root_, visit);
  }

  // The window is mapped and carries `pid` as its _NET_WM_PID.
  bool OwnedViewable(Window w, int pid) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool owned = XGetWindowProperty(d_, w, netWmPid_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                                    &data) == Success && data && count == 1 &&
                 static_cast<int>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data) XFree(data);
    XWindowAttributes attrs;
    return owned && XGetWindowAttributes(d_, w, &attrs) && attrs.map_state == IsViewable;
  }

  // Puts back the focus the window found, if the window still has it.
  void GiveBackFocus(Window id, const WindowState& w) {
    if (!w.tookFocus || w.focusBefore == id) return;
    Window focus;
    int revert;
    XGetInputFocus(d_, &focus, &revert);
    if (focus == id) RestoreKeyboardFocus(w.focusBefore);
  }

  WindowState* Find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
  }

  unsigned long PixelFor(std::uint32_t rgb) const { return rgb & 0xFFFFFF; }

  bool WindowManagerRunning() {
    Atom check = XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool running = XGetWindowProperty(d_, root_, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                      &data) == Success && data && count == 1;
    if (data) XFree(data);
    return running;
  }

  void NoteSize(WindowId id, WindowState& w, int width, int height) {
    if (width == w.width && height == w.height) return;
    w.width = width;
    w.height = height;
    Event e{EventKind::Size, id, width, height};
    queued_.push_back(e);
  }

  void ReleaseImage(WindowState& w) {
    if (!w.image) return;
    if (w.shmAttached) {
      XShmDetach(d_, &w.shmInfo);
      XSync(d_, False);
      shmdt(w.shmInfo.shmaddr);
      w.image->data = nullptr;
      w.shmAttached = false;
    }
    XDestroyImage(w.image);
    w.image = nullptr;
  }

  // A 32-bit image at least as large as the rectangle: shared memory when the
  // server offers it, a plain client buffer otherwise.
  bool EnsureImage(WindowState& w, int width, int height) {
    if (w.image && w.image->width >= width && w.image->height >= height) return true;
    int iw = std::max(width, w.image ? w.image->width : 0);
    int ih = std::max(height, w.image ? w.image->height : 0);
    ReleaseImage(w);
    w.imageShown = false;
    if (depth_ < 24) return false;
    if (shm_) {
      XImage* image = XShmCreateImage(d_, visual_, depth_, ZPixmap, nullptr, &w.shmInfo, iw, ih);
      if (image) {
        w.shmInfo.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * ih, IPC_CREAT | 0600);
        if (w.shmInfo.shmid >= 0) {
          w.shmInfo.shmaddr = image->data = static_cast<char*>(shmat(w.shmInfo.shmid, nullptr, 0));
          w.shmInfo.readOnly = False;
          ScopedErrorTrap trap(d_);
          bool attached = XShmAttach(d_, &w.shmInfo) && !trap.Failed();
          shmctl(w.shmInfo.shmid, IPC_RMID, nullptr);
          if (attached) {
            w.image = image;
            w.shmAttached = true;
            return true;
          }
          shmdt(w.shmInfo.shmaddr);
        }
        image->data = nullptr;
        XDestroyImage(image);
      }
      shm_ = false;  // a remote server: plain images from now on
    }
    char* data = static_cast<char*>(std::malloc(static_cast<size_t>(iw) * ih * 4));
    if (!data) return false;
    w.image = XCreateImage(d_, visual_, depth_, ZPixmap, 0, data, iw, ih, 32, iw * 4);
    if (!w.image) {
      std::free(data);
      return false;
    }
    return true;
  }

  // True when PeekEvent has something to return now. X events that mean
  // nothing to the programs are dropped here, so that waiting does not end
  // on them again and again.
  bool EventReady() {
    if (quitPending_ || !queued_.empty()) return true;
    while (XPending(d_)) {
      XEvent xe;
      XNextEvent(d_, &xe);
      Event e;
      const std::size_t before = queued_.size();
      if (Translate(xe, &e)) {
        // Ahead of what the translation queued behind it (a key's character).
        queued_.insert(queued_.begin() + static_cast<std::ptrdiff_t>(before), e);
        return true;
      }
      if (!queued_.empty()) return true;
    }
    return false;
  }

  void DrainWakePipe() {
    char buf[16];
    ssize_t n;
    while ((n = read(wakePipe_[0], buf, sizeof buf)) > 0) {
      if (g_signalPipe[0] != wakePipe_[0]) continue;
      for (ssize_t i = 0; i < n; ++i)
        if (buf[i] == kQuitByte) PostQuit(0);
    }
  }

  static std::string Utf8ToLatin1(const char* s, unsigned long n, bool utf8) {
    std::string out;
    for (unsigned long i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (!utf8 || c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if ((c & 0xE0) == 0xC0 && i + 1 < n) {
        unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        out.push_back(code < 256 ? static_cast<char>(code) : '?');
        ++i;
      } else {
        while (i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
        out.push_back('?');
      }
    }
    return out;
  }

  bool Translate(XEvent& xe, Event* out) {
    WindowId id = xe.xany.window;
    WindowState* w = Find(id);
    if (!w) return false;
    *out = Event{};
    out->window = id;
    switch (xe.type) {
      case Expose:
        if (xe.xexpose.count != 0) return false;
        out->kind = EventKind::Paint;
        return true;
      case ConfigureNotify:
        if (xe.xconfigure.width == w->width && xe.xconfigure.height == w->height) return false;
        w->width = xe.xconfigure.width;
        w->height = xe.xconfigure.height;
        out->kind = EventKind::Size;
        out->x = w->width;
        out->y = w->height;
        return true;
      case DestroyNotify:
        if (xe.xdestroywindow.window != static_cast<Window>(id)) return false;
        ReleaseImage(*w);
        windows_.erase(id);
        out->kind = EventKind::Destroyed;
        return true;
      case VisibilityNotify:
        if (xe.xvisibility.state == VisibilityUnobscured) return false;
        out->kind = EventKind::Obscured;
        return true;
      case MapNotify:
        if (w->wantsFocus) {
          // The focus found at the first map is given back when the window
          // goes (it is mapped again when a screen saver adopts it). Should
          // the window vanish first, the keyboard follows the pointer rather
          // than a parent that may be gone too.
          if (!w->tookFocus) {
            int revert;
            XGetInputFocus(d_, &w->focusBefore, &revert);
            w->tookFocus = true;
          }
          ScopedErrorTrap trap(d_);
          XSetInputFocus(d_, static_cast<Window>(id), RevertToPointerRoot, CurrentTime);
        }
        return false;
      case ClientMessage:
        if (xe.xclient.message_type == wmProtocols_ && static_cast<Atom>(xe.xclient.data.l[0]) == wmDelete_) {
          out->kind = EventKind::Close;
          return true;
        }
        return false;
      case KeyPress:
      case KeyRelease: {
        if (xe.type == KeyPress) inputSeen_ = true;
        out->kind = xe.type == KeyPress ? EventKind::KeyDown : EventKind::KeyUp;
        out->key = VirtualKeyFromKeysym(XLookupKeysym(&xe.xkey, 0));
        if (xe.type == KeyRelease && XPending(d_)) {
          // Auto-repeat arrives as release + press with one timestamp: report the press only.
          XEvent next;
          XPeekEvent(d_, &next);
          if (next.type == KeyPress && next.xkey.time == xe.xkey.time && next.xkey.keycode == xe.xkey.keycode)
            return false;
        }
        if (xe.type == KeyPress) {
          char buf[8];
          KeySym sym;
          int n = XLookupString(&xe.xkey, buf, sizeof buf, &sym, nullptr);
          if (n > 0) {
            Event ch{EventKind::Char, id};
            ch.ch = static_cast<unsigned char>(buf[0]);
            queued_.push_back(ch);
          }
        }
        return out->key != 0 || xe.type == KeyPress;
      }
      case ButtonPress:
      case ButtonRelease: {
        bool down = xe.type == ButtonPress;
        if (down) inputSeen_ = true;
        if (xe.xbutton.button == Button1)
          out->kind = down ? EventKind::LeftDown : EventKind::LeftUp;
        else if (xe.xbutton.button == Button3)
          out->kind = down ? EventKind::RightDown : EventKind::RightUp;
        else
          return false;
        out->x = xe.xbutton.x & 0xFFFF;
        out->y = xe.xbutton.y & 0xFFFF;
        return true;
      }
      case MotionNotify:
        out->kind = EventKind::MouseMove;
        out->x = xe.xmotion.x & 0xFFFF;
        out->y = xe.xmotion.y & 0xFFFF;
        return true;
      default:
        return false;
    }
  }

  ::Display* d_;
  int screen_;
  Window root_;
  Visual* visual_;
  int depth_;
  bool shm_ = false;
  Atom wmDelete_, wmProtocols_, netWmPid_, netWmState_, netWmFullscreen_, motifHints_;
  Atom clipboard_, utf8_, selectionTarget_;
  Cursor blankCursor_;
  int wakePipe_[2] = {-1, -1};
  std::map<WindowId, WindowState> windows_;
  std::deque<Event> queued_;
  std::vector<Rect> converted_, joined_;  // PresentRects' scratch
  bool quitPending_ = false;
  int quitCode_ = 0;
  bool inputSeen_ = false;
};

// A small modal box with the text and an OK button; the text also goes to
// stderr, where it is all a user without a display sees.
void X11Display::MessageBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  FontSpec wanted;
  wanted.pixelHeight = 15;
  std::unique_ptr<Font> font = Font::Open(wanted);
  if (!font) return;
  int tw, th;
  font->Measure(text.c_str(), static_cast<int>(text.size()), &tw, &th);
  int width = std::max(240, tw + 40), height = 110;
  int sw, sh;
  ScreenSize(&sw, &sh);
  WindowDesc desc;
  desc.title = caption;
  desc.className = "MessageBox";
  desc.width = width;
  desc.height = height;
  desc.sizingBorder = false;
  desc.background = 0xF0F0F0;
  WindowId box = CreateWindow(desc);
  if (!box) return;
  XMoveWindow(d_, static_cast<Window>(box), (sw - width) / 2, (sh - height) / 2);
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 3, 0xF0);
  PixelView view{pixels.data(), width * 3, width, height};
  font->Draw(text.c_str(), static_cast<int>(text.size()), 0x000000, 0xF0F0F0, view, 20, 24);
  const int bx = (width - 80) / 2, by = 64, bw = 80, bh = 28;
  for (int y = by; y < by + bh; ++y)
    for (int x = bx; x < bx + bw; ++x) {
      bool edge = y == by || y == by + bh - 1 || x == bx || x == bx + bw - 1;
      std::uint8_t v = edge ? 0x70 : 0xE0;
      std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
  int ow, oh;
  font->Measure("OK", 2, &ow, &oh);
  font->Draw("OK", 2, 0x000000, 0xE0E0E0, view, bx + (bw - ow) / 2, by + (bh - oh) / 2);
  ShowWindow(box);
  for (bool done = false; !done;) {
    if (!XPending(d_)) {
      // A termination signal ends the box as it ends the program's loop;
      // the quit stays posted for that loop.
      pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
      poll(fds, 2, -1);
      DrainWakePipe();
      if (quitPending_) break;
      continue;
    }
    XEvent xe;
    XNextEvent(d_, &xe);
    if (xe.xany.window != static_cast<Window>(box)) {
      // Other windows' events wait until the box is gone.
      Event e;
      if (Translate(xe, &e)) queued_.push_back(e);
      continue;
    }
    switch (xe.type) {
      case Expose: Present(box, view, 0, 0, width, height, 0, 0); break;
      case KeyPress: done = true; break;
      case ButtonRelease:
        done = xe.xbutton.x >= bx && xe.xbutton.x < bx + bw && xe.xbutton.y >= by && xe.xbutton.y < by + bh;
        break;
      case ClientMessage: done = true; break;
      default: break;
    }
  }
  DestroyWindow(box);
}

}  // namespace

std::unique_ptr<Display> CreateX11Display() {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  return std::make_unique<X11Display>(d);
}

}  // namespace platform
