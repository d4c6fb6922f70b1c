// The X11 backend: the event pump over the X connection and the wake pipe,
// timers, quitting and signals.
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_keys.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

int g_signalPipe[2] = {-1, -1};
// Set by the handlers once their byte is in the pipe.
volatile sig_atomic_t g_signalWritten = 0;

namespace {

// Bytes in the wake pipe: a termination signal asks to quit, a child's end
// only wakes the wait.
constexpr char kQuitByte = 'q';
constexpr char kChildByte = 'c';

void OnTerminateSignal(int) {
  char byte = kQuitByte;
  ssize_t ignored = write(g_signalPipe[1], &byte, 1);
  (void)ignored;
  g_signalWritten = 1;
}

void OnChildSignal(int) {
  const int saved = errno;
  char byte = kChildByte;
  ssize_t ignored = write(g_signalPipe[1], &byte, 1);
  (void)ignored;
  g_signalWritten = 1;
  errno = saved;
}

}  // namespace

void X11Display::SetTimer(WindowId id, int periodMs) {
  WindowState* w = Find(id);
  if (!w) return;
  w->timerPeriod = periodMs;
  w->timerDue = MonotonicMilliseconds() + periodMs;
}

bool X11Display::PeekEvent(Event* event) {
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
  while (EventsWaiting(&quietLook_)) {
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
  MarkLook(&emptyLook_);
  return false;
}

bool X11Display::EventsWaiting(ConnectionLook* look) {
  const bool current = look->valid && XNextRequest(d_) == look->request;
  look->valid = false;
  if (current) return XEventsQueued(d_, QueuedAlready) > 0;
  return XPending(d_) > 0;
}

void X11Display::WaitEvent() {
  if (EventReady()) return;
  int timeout = -1;
  std::uint32_t now = MonotonicMilliseconds();
  for (auto& [id, w] : windows_) {
    if (w.timerPeriod <= 0) continue;
    int left = std::max(0, static_cast<int>(static_cast<std::int32_t>(w.timerDue - now)));
    timeout = timeout < 0 ? left : std::min(timeout, left);
  }
  WaitOnConnection(timeout);
}

void X11Display::WaitEventFor(int ms) {
  if (EventReady()) return;
  WaitOnConnection(ms);
}

// Called after EventsWaiting found nothing: that flushed the requests, and
// the queue is empty.
void X11Display::WaitOnConnection(int timeoutMs) {
  pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) == 0) {
    MarkLook(&quietLook_);  // nothing arrived
    return;
  }
  if (fds[1].revents) pipeReadable_ = true;
}

void X11Display::PostQuit(int code) {
  quitPending_ = true;
  quitCode_ = code;
}

void X11Display::QuitOnTerminateSignal() {
  g_signalPipe[0] = wakePipe_[0];
  g_signalPipe[1] = wakePipe_[1];
  struct sigaction sa = {};
  sa.sa_handler = OnTerminateSignal;
  sigemptyset(&sa.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &sa, nullptr);
}

void X11Display::WakeOnChildEnd() {
  g_signalPipe[0] = wakePipe_[0];
  g_signalPipe[1] = wakePipe_[1];
  struct sigaction sa = {};
  sa.sa_handler = OnChildSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sa, nullptr);
}

// True when PeekEvent has something to return now. X events that mean
// nothing to the programs are dropped here, so that waiting does not end
// on them again and again.
bool X11Display::EventReady() {
  if (quitPending_ || !queued_.empty()) return true;
  while (EventsWaiting(&emptyLook_)) {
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

void X11Display::DrainWakePipe() {
  // Only our signal handlers write the pipe; a wait tells of bytes left in
  // a pipe that no longer gets them.
  const bool signalled = g_signalPipe[0] == wakePipe_[0] && g_signalWritten;
  if (!signalled && !pipeReadable_) return;
  pipeReadable_ = false;
  if (signalled) g_signalWritten = 0;
  char buf[16];
  ssize_t n;
  while ((n = read(wakePipe_[0], buf, sizeof buf)) > 0) {
    if (g_signalPipe[0] != wakePipe_[0]) continue;
    for (ssize_t i = 0; i < n; ++i)
      if (buf[i] == kQuitByte) PostQuit(0);
  }
}

bool X11Display::Translate(XEvent& xe, Event* out) {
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

}  // namespace platform
