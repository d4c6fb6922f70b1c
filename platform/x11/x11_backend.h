// The X11 backend's shared state: the display object and the helpers its
// files have in common. Each x11_*.cpp file implements one job of it.
#pragma once

#include "platform/clock.h"
#include "platform/event_queue.h"
#include "platform/host_display.h"
#include "platform/x11/x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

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

class X11Display : public HostDisplay {
 public:
  // x11_display.cpp: the connection and the display object.
  explicit X11Display(::Display* d);
  ~X11Display() override;
  const char* Name() const override { return "x11"; }
  std::uint32_t Milliseconds() override { return MonotonicMilliseconds(); }

  // x11_monitors.cpp: the screen and its monitors.
  void ScreenSize(int* width, int* height) override;
  void DesktopSize(int* width, int* height) override;
  std::vector<Monitor> Monitors() override;

  // x11_window.cpp: our own windows and their size.
  WindowId CreateWindow(const WindowDesc& desc) override;
  WindowId AttachWindow(WindowId existing) override;
  WindowId RootWindowId() override { return root_; }
  void DestroyWindow(WindowId id) override;
  void ShowWindow(WindowId id) override;
  void MoveWindow(WindowId id, int x, int y, int width, int height) override;
  void SetFullScreen(WindowId id) override;
  void CoverMonitor(WindowId id, const Monitor& monitor) override;
  bool WindowArea(WindowId id, Rect* area) override;
  void ClientSize(WindowId id, int* width, int* height) override;

  // x11_framebuffer.cpp: pixels to the screen.
  void PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                    int targetY) override;

  // x11_events.cpp: the event pump, timers, quitting and signals.
  void SetTimer(WindowId id, int periodMs) override;
  bool PeekEvent(Event* event) override;
  void WaitEvent() override;
  void WaitEventFor(int ms) override;
  void PostQuit(int code) override;
  void QuitOnTerminateSignal() override;
  void WakeOnChildEnd() override;

  // x11_mouse.cpp: the pointer and the cursor.
  void ShowCursor(WindowId id, bool show) override;
  bool PointerInWindow(WindowId id, int* x, int* y) override;
  bool PointerOnScreen(int* x, int* y) override;

  // x11_keyboard.cpp: held keys and the keyboard focus.
  int ModifierState() override;
  bool AnyInputDown() override;
  std::uint64_t KeyboardFocus() override;
  void RestoreKeyboardFocus(std::uint64_t focus) override;

  // x11_clipboard.cpp
  bool ClipboardText(std::string* text) override;
  bool ClipboardTextAs(Atom target, std::string* text);

  // x11_message_box.cpp
  void MessageBox(const std::string& text, const std::string& caption) override;

  // x11_host.cpp: what a screen saver's loader does to other programs' windows.
  bool FindTopLevelWindow(const std::string& className, const std::string& title) override;
  bool FindTopLevelWindowWithRole(const std::string& className, const std::string& role) override;
  WindowId FindProcessWindow(int pid) override;
  bool LendsWindows() override { return true; }
  bool AdoptWindow(WindowId child, WindowId parent) override;
  void RaiseWindow(WindowId window) override;
  bool GrabInput(WindowId window) override;
  void SetScreenSaverRunning(bool) override;
  bool ClaimRun(const std::string& name) override;
  bool RunClaimed(const std::string& name) override;

 private:
  struct WindowState {
    int width = 0, height = 0;
    bool owned = false;
    bool fixed = false;
    bool topLevel = false;  // a child of the root: placed from the primary monitor's corner
    bool wantsFocus = false;
    bool mapped = false;  // asked to be
    bool tookFocus = false;
    Window focusBefore = PointerRoot;  // what had the keyboard when we took it
    WindowTimer timer;
    XImage* image = nullptr;
    XShmSegmentInfo shmInfo = {};
    bool shmAttached = false;
    bool putPending = false;                      // the server may not have read the shared image yet
    int shelfX = 0, shelfY = 0, shelfHeight = 0;  // where the next box goes in the image
    GC clippedGc = nullptr;                       // PresentRects' puts, clipped to the rectangles of each
  };

  // x11_display.cpp
  WindowState* Find(WindowId id);
  unsigned long PixelFor(std::uint32_t rgb) const { return rgb & 0xFFFFFF; }

  // x11_monitors.cpp
  MonitorRect PrimaryMonitor();
  // From the first call on, RandR's changes come as MonitorsChanged.
  void WatchMonitors();
  bool IsMonitorChange(const XEvent& xe);

  // x11_window.cpp
  bool WindowManagerRunning();
  void NoteSize(WindowId id, WindowState& w, int width, int height);

  // x11_framebuffer.cpp
  void ReleaseImage(WindowState& w);
  bool MakeSharedImage(WindowState& w, int width, int height);
  bool EnsureImage(WindowState& w, int width, int height);

  // x11_events.cpp
  bool EventReady();
  void DrainWakePipe();
  // Waits up to timeoutMs (-1: no limit) for the connection or the wake pipe.
  void WaitOnConnection(int timeoutMs);
  // A look at the connection that a later look may stand on instead of
  // reading it again (see the looks below).
  struct ConnectionLook {
    bool valid = false;
    unsigned long request = 0;  // the next request's number at the look
  };
  void MarkLook(ConnectionLook* look) { *look = ConnectionLook{true, XNextRequest(d_)}; }
  // Whether X events wait in Xlib's queue. With a valid `look` taken since
  // (which it uses up) only the queue is asked; otherwise the connection is
  // read.
  bool EventsWaiting(ConnectionLook* look);
  // Turns an X event on one of our windows into the programs' event; false
  // when it means nothing to them. Translate picks one of the phases below.
  bool Translate(XEvent& xe, Event* out);
  bool TranslateWindowChange(XEvent& xe, WindowState& w, Event* out);
  void TakeFocusOnMap(WindowId id, WindowState& w);
  bool TranslateKey(XKeyEvent& key, Event* out);  // a key's character is queued behind it
  bool TranslatePointer(XEvent& xe, Event* out);

  // x11_keyboard.cpp
  void GiveBackFocus(Window id, const WindowState& w);

  // x11_host.cpp
  bool OwnedViewable(Window w, const std::vector<int>& pids);
  bool HasClass(Window w, const std::string& className);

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

  ::Display* d_;
  int screen_;
  Window root_;
  Visual* visual_;
  int depth_;
  bool shm_ = false;
  Atom wmDelete_, wmProtocols_, wmWindowRole_, netWmPid_, netWmState_, netWmFullscreen_, motifHints_;
  Atom clipboard_, utf8_, selectionTarget_;
  Cursor blankCursor_;
  Window claimWindow_ = 0;  // owns the selection of a claimed run (never mapped)
  int wakePipe_[2] = {-1, -1};
  std::map<WindowId, WindowState> windows_;
  EventQueue queue_;  // also holds what a translation makes beside its event
  // PresentRects' scratch: the rectangles clipped to the window, each with
  // its source's offset from its place; the same without; their union, or
  // their boxes; the pieces that reach into a box's band.
  struct Piece {
    Rect rect;
    int dx, dy;
  };
  std::vector<Piece> pieces_;
  std::vector<std::size_t> inBand_;
  std::vector<Rect> converted_, joined_;
  std::vector<XRectangle> clip_;
  bool inputSeen_ = false;
  int randrEvents_ = -1;  // RandR's first event number; -1 before WatchMonitors, 0 without RandR
  // Each system call costs a screen saver's idle machine, so the connection
  // and the wake pipe are read only where they may hold something. Xlib
  // moves all that has arrived into its queue whenever it flushes or is
  // asked what is pending, and a request that waits for its reply reads the
  // connection too. So after a look, and while no request has gone out,
  // Xlib's queue shows all but what arrived since the look:
  // - `quietLook_`, taken by a wait that timed out (nothing arrived) or by a
  //   present's flush, spares PeekEvent one read. (One only: a caller that
  //   peeks without waiting must see what arrives after a present.)
  // - `emptyLook_`, taken when PeekEvent finds nothing, spares the read
  //   before the wait that follows: the wait sees what arrives.
  ConnectionLook quietLook_, emptyLook_;
  bool pipeReadable_ = false;  // the last wait found bytes in the wake pipe
};

}  // namespace platform
