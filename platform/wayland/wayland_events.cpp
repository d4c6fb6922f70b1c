// The Wayland backend: the event pump over the connection, the wake pipe
// and the windows' timers (timerfds), all in one poll; quitting and signals.
#include "platform/wayland/wayland_backend.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_signal_wake.h"

namespace platform {

// A period of 1500 becomes 1 s and 500000000 ns. Zero or less leaves the struct zeroed, which
// stops the timer but keeps its descriptor for the next call.
void WaylandDisplay::SetTimer(WindowId id, int periodMs) {
  WindowState* w = Find(id);
  if (!w) return;
  if (w->timerFd < 0) w->timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (w->timerFd < 0) return;
  itimerspec period = {};
  if (periodMs > 0) {
    period.it_interval.tv_sec = periodMs / 1000;
    period.it_interval.tv_nsec = static_cast<long>(periodMs % 1000) * 1000000;
    // The first expiry comes one period from now; a zero here would disarm the timer.
    period.it_value = period.it_interval;
  }
  timerfd_settime(w->timerFd, 0, &period, nullptr);
  // Drops an expiry noted under the former period.
  w->timerFired = false;
}

// Order matters: a quit overtakes queued events, and those overtake timers. The connection is read
// only when neither a quit nor an event is waiting.
bool WaylandDisplay::PeekEvent(Event* event) {
  CheckWakePipe(false);
  if (!quitPending_ && queued_.empty()) {
    DispatchPending();
    if (!quitPending_ && queued_.empty()) Pump(0);  // what has arrived
  }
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
  // The timer fires only when nothing else is waiting.
  for (auto& [id, w] : windows_) {
    if (!w.timerFired) continue;
    // However many periods passed, the window gets one timer event.
    w.timerFired = false;
    *event = Event{EventKind::Timer, id};
    return true;
  }
  return false;
}

bool WaylandDisplay::EventReady() {
  if (quitPending_ || !queued_.empty()) return true;
  for (auto& [id, w] : windows_)
    if (w.timerFired) return true;
  return false;
}

// May return with no event to fetch, as when the compositor sent something that queues none, so
// the caller has to peek and wait in turn.
void WaylandDisplay::WaitEvent() {
  if (!EventReady()) Pump(-1);
}

void WaylandDisplay::Pump(int timeoutMs) {
  // Events already read are handled before the connection is read again.
  bool reading = !lost_;
  // Preparing fails while undispatched events remain. Once it succeeds, it must be matched by one
  // read or one cancel, which each path below does.
  while (reading && wl_display_prepare_read(d_) != 0) {
    DispatchPending();
    reading = !lost_;
  }
  if (!queued_.empty() || quitPending_) timeoutMs = 0;
  if (keyboardAwaited_) {  // woken at the keyboard's deadline
    // The signed difference survives the clock's wrap: a deadline of 1000 seen at 4294967000
    // leaves 1296 ms.
    const std::int32_t left = static_cast<std::int32_t>(keyboardDeadline_ - Milliseconds());
    const int until = left > 0 ? left : 0;
    if (timeoutMs < 0 || until < timeoutMs) timeoutMs = until;
  }
  short connectionEvents = POLLIN;
  if (reading && wl_display_flush(d_) < 0) {
    if (errno == EAGAIN) {
      connectionEvents |= POLLOUT;  // the socket is full: wait until it takes the rest too
    } else {
      wl_display_cancel_read(d_);
      reading = false;
      ConnectionLost();
      timeoutMs = 0;
    }
  }
  pollFds_.clear();
  pollTimers_.clear();
  // poll skips a descriptor of -1, so a lost connection keeps its slot and the wake pipe stays at
  // index 1, the timers from 2 on.
  pollFds_.push_back(pollfd{reading ? wl_display_get_fd(d_) : -1, connectionEvents, 0});
  pollFds_.push_back(pollfd{wakePipe_[0], POLLIN, 0});
  for (auto& [id, w] : windows_) {
    if (w.timerFd < 0) continue;
    pollFds_.push_back(pollfd{w.timerFd, POLLIN, 0});
    pollTimers_.push_back(id);
  }
  const int ready = poll(pollFds_.data(), pollFds_.size(), timeoutMs);
  if (reading) {
    if (ready > 0 && pollFds_[0].revents) {
      if (wl_display_read_events(d_) < 0) ConnectionLost();
    } else {
      wl_display_cancel_read(d_);
    }
    // Runs after a timeout too, so that the keyboard's deadline is checked.
    DispatchPending();
  }
  // A signal can interrupt the poll with -1; PeekEvent looks at the wake pipe itself.
  if (ready <= 0) return;
  CheckWakePipe(pollFds_[1].revents != 0);
  for (std::size_t i = 0; i < pollTimers_.size(); ++i) {
    if (!pollFds_[i + 2].revents) continue;
    std::uint64_t expirations;
    // Looked up anew, as events were dispatched since the poll. The read clears the expiry,
    // without which the next poll would return at once.
    WindowState* w = Find(pollTimers_[i]);
    if (w && read(w->timerFd, &expirations, sizeof expirations) > 0) w->timerFired = true;
  }
}

void WaylandDisplay::DispatchPending() {
  if (!lost_ && wl_display_dispatch_pending(d_) < 0) ConnectionLost();
  CheckKeyboardTaken();
  CheckKeyboardNeverCame();
}

void WaylandDisplay::CheckWakePipe(bool readable) {
  if (DrainWakePipe(wakePipe_[0], readable)) PostQuit(0);
}

void WaylandDisplay::PostQuit(int code) {
  quitPending_ = true;
  quitCode_ = code;
}

void WaylandDisplay::QuitOnTerminateSignal() { SendTerminateSignalsTo(wakePipe_[0], wakePipe_[1]); }

}  // namespace platform
