// The X11 backend: the event pump over the X connection and the wake pipe,
// timers, quitting and signals.
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_keys.h"

#include <poll.h>

#include "platform/posix/posix_signal_wake.h"

namespace platform {

void X11Display::SetTimer(WindowId id, int periodMs) {
  WindowState* w = Find(id);
  if (!w) return;
  w->timer.Start(periodMs, MonotonicMilliseconds());
}

bool X11Display::PeekEvent(Event* event) {
  DrainWakePipe();
  if (queue_.Take(event)) return true;
  while (EventsWaiting(&quietLook_)) {
    XEvent xe;
    XNextEvent(d_, &xe);
    if (Translate(xe, event)) return true;
  }
  // The timer fires only when nothing else is waiting.
  if (TakeDueTimer(windows_, MonotonicMilliseconds(), event)) return true;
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
  WaitOnConnection(MsUntilNextTimer(windows_, MonotonicMilliseconds()));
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

void X11Display::PostQuit(int code) { queue_.PostQuit(code); }

void X11Display::QuitOnTerminateSignal() { SendTerminateSignalsTo(wakePipe_[0], wakePipe_[1]); }

void X11Display::WakeOnChildEnd() { SendChildEndsTo(wakePipe_[0], wakePipe_[1]); }

// True when PeekEvent has something to return now. X events that mean
// nothing to the programs are dropped here, so that waiting does not end
// on them again and again.
bool X11Display::EventReady() {
  if (queue_.Ready()) return true;
  while (EventsWaiting(&emptyLook_)) {
    XEvent xe;
    XNextEvent(d_, &xe);
    Event e;
    const std::size_t before = queue_.WaitingCount();
    if (Translate(xe, &e)) {
      // Ahead of what the translation queued behind it (a key's character).
      queue_.Insert(before, e);
      return true;
    }
    if (queue_.Ready()) return true;
  }
  return false;
}

void X11Display::DrainWakePipe() {
  const bool readable = pipeReadable_;
  pipeReadable_ = false;
  if (platform::DrainWakePipe(wakePipe_[0], readable)) PostQuit(0);
}

bool X11Display::Translate(XEvent& xe, Event* out) {
  if (IsMonitorChange(xe)) {
    *out = Event{EventKind::MonitorsChanged};
    return true;
  }
  const WindowId id = xe.xany.window;
  WindowState* w = Find(id);
  if (!w) return false;
  *out = Event{};
  out->window = id;
  switch (xe.type) {
    case KeyPress:
    case KeyRelease: return TranslateKey(xe.xkey, out);
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify: return TranslatePointer(xe, out);
    default: return TranslateWindowChange(xe, *w, out);
  }
}

bool X11Display::TranslateWindowChange(XEvent& xe, WindowState& w, Event* out) {
  const WindowId id = out->window;
  switch (xe.type) {
    case Expose:
      if (xe.xexpose.count != 0) return false;
      out->kind = EventKind::Paint;
      return true;
    case ConfigureNotify:
      if (xe.xconfigure.width == w.width && xe.xconfigure.height == w.height) return false;
      w.width = xe.xconfigure.width;
      w.height = xe.xconfigure.height;
      out->kind = EventKind::Size;
      out->x = w.width;
      out->y = w.height;
      return true;
    case DestroyNotify:
      if (xe.xdestroywindow.window != static_cast<Window>(id)) return false;
      ReleaseImage(w);
      windows_.erase(id);  // `w` goes with it
      out->kind = EventKind::Destroyed;
      return true;
    case VisibilityNotify:
      if (xe.xvisibility.state == VisibilityUnobscured) return false;
      out->kind = EventKind::Obscured;
      return true;
    case MapNotify:
      if (w.wantsFocus) TakeFocusOnMap(id, w);
      return false;
    case ClientMessage:
      if (xe.xclient.message_type == wmProtocols_ && static_cast<Atom>(xe.xclient.data.l[0]) == wmDelete_) {
        out->kind = EventKind::Close;
        return true;
      }
      return false;
    default: return false;
  }
}

// The focus found at the first map is given back when the window goes (it
// is mapped again when a screen saver adopts it). Should the window vanish
// first, the keyboard follows the pointer rather than a parent that may be
// gone too.
void X11Display::TakeFocusOnMap(WindowId id, WindowState& w) {
  if (!w.tookFocus) {
    int revert;
    XGetInputFocus(d_, &w.focusBefore, &revert);
    w.tookFocus = true;
  }
  ScopedErrorTrap trap(d_);
  XSetInputFocus(d_, static_cast<Window>(id), RevertToPointerRoot, CurrentTime);
}

bool X11Display::TranslateKey(XKeyEvent& key, Event* out) {
  const bool press = key.type == KeyPress;
  if (press) inputSeen_ = true;
  out->kind = press ? EventKind::KeyDown : EventKind::KeyUp;
  out->key = VirtualKeyFromKeysym(XLookupKeysym(&key, 0));
  if (!press && XPending(d_)) {
    // Auto-repeat arrives as release + press with one timestamp: report the press only.
    XEvent next;
    XPeekEvent(d_, &next);
    if (next.type == KeyPress && next.xkey.time == key.time && next.xkey.keycode == key.keycode) return false;
  }
  if (press) {
    char buf[8];
    KeySym sym;
    int n = XLookupString(&key, buf, sizeof buf, &sym, nullptr);
    if (n > 0) {
      Event ch{EventKind::Char, out->window};
      ch.ch = static_cast<unsigned char>(buf[0]);
      queue_.Push(ch);
    }
  }
  return out->key != 0 || press;
}

bool X11Display::TranslatePointer(XEvent& xe, Event* out) {
  if (xe.type == MotionNotify) {
    out->kind = EventKind::MouseMove;
    out->x = xe.xmotion.x & 0xFFFF;
    out->y = xe.xmotion.y & 0xFFFF;
    return true;
  }
  const bool down = xe.type == ButtonPress;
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

}  // namespace platform
