// OWindowGroup: several OWindows on one event loop. Each event goes to the
// window it names, whichever window's loop (or nested pump) took it from
// the queue; events that name no window of the group (a monitor change, or
// one for a window already gone) go to OnOtherEvent. The quit ends the loop
// of every window at once, since there is only the one. The group's owner
// runs the loop: PeekEvent, the quit, else Route.
#pragma once

#include <vector>

#include "framework/window.h"
#include "platform/platform.h"

class OWindowGroup {
 public:
  virtual ~OWindowGroup() = default;

  // The window takes part from now on: its DispatchOnePending routes
  // through the group.
  void Add(OWindow* window);
  // The window takes no more events (it is about to be destroyed).
  void Remove(OWindow* window);
  const std::vector<OWindow*>& Windows() const { return windows_; }

  // Hands the event to the window it names, or to OnOtherEvent.
  void Route(const platform::Event& event);

 protected:
  // One event for one window of the group; a subclass may wrap it.
  virtual void DispatchTo(OWindow& window, const platform::Event& event) { window.Dispatch(event); }
  virtual void OnOtherEvent(const platform::Event&) {}

 private:
  std::vector<OWindow*> windows_;
};
