// The part of an event queue that the backends keep alike: a posted quit,
// the events a backend has made ready waiting their turn, and each window's
// periodic timer, which fires only when nothing else is pending. The backend
// brings its clock and its own source of events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace platform {

class EventQueue {
 public:
  void PostQuit(int code) {
    quitPending_ = true;
    quitCode_ = code;
  }
  bool QuitPending() const { return quitPending_; }
  void Push(const Event& event) { waiting_.push_back(event); }
  // Puts `event` at `position` among the waiting events (0: first).
  void Insert(std::size_t position, const Event& event) {
    waiting_.insert(waiting_.begin() + static_cast<std::ptrdiff_t>(position), event);
  }
  std::size_t WaitingCount() const { return waiting_.size(); }
  // True when Take has something to return.
  bool Ready() const { return quitPending_ || !waiting_.empty(); }
  // The posted quit first, then the waiting events in order; false when
  // there is neither.
  bool Take(Event* event) {
    if (quitPending_) {
      quitPending_ = false;
      *event = Event{EventKind::Quit};
      event->code = quitCode_;
      return true;
    }
    if (waiting_.empty()) return false;
    *event = waiting_.front();
    waiting_.pop_front();
    return true;
  }

 private:
  std::deque<Event> waiting_;
  bool quitPending_ = false;
  int quitCode_ = 0;
};

// A window's periodic timer, kept with the window's state so that it goes
// with the window.
struct WindowTimer {
  int periodMs = 0;  // 0 or less: not running
  std::uint32_t due = 0;
  void Start(int period, std::uint32_t now) {
    periodMs = period;
    due = now + period;
  }
};

// The first running timer of `windows` (a map from WindowId to a state with
// a `timer` member) that is due at `now`, as a Timer event; it then counts
// its next period from `now`. False when none is due.
template <typename Windows>
bool TakeDueTimer(Windows& windows, std::uint32_t now, Event* event) {
  for (auto& [id, w] : windows) {
    WindowTimer& timer = w.timer;
    if (timer.periodMs > 0 && static_cast<std::int32_t>(now - timer.due) >= 0) {
      timer.due = now + timer.periodMs;
      *event = Event{EventKind::Timer, id};
      return true;
    }
  }
  return false;
}

// Milliseconds from `now` until the first running timer of `windows` is
// due (0 when one is due already); -1 when no timer runs.
template <typename Windows>
int MsUntilNextTimer(const Windows& windows, std::uint32_t now) {
  int soonest = -1;
  for (const auto& [id, w] : windows) {
    if (w.timer.periodMs <= 0) continue;
    const std::int32_t left = static_cast<std::int32_t>(w.timer.due - now);
    const int ms = left > 0 ? static_cast<int>(left) : 0;
    if (soonest < 0 || ms < soonest) soonest = ms;
  }
  return soonest;
}

}  // namespace platform
