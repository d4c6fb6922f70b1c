/*
 * Keeps the member list and each window's link to its group in step, and finds an event's window
 * by linear search.
 */
#include "framework/window_group.h"

#include <algorithm>

void OWindowGroup::Add(OWindow* window) {
  window->JoinGroup(this);
  windows_.push_back(window);
}

void OWindowGroup::Remove(OWindow* window) {
  window->JoinGroup(nullptr);
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void OWindowGroup::Route(const platform::Event& event) {
  if (event.window) {
    for (OWindow* window : windows_)
      if (window->window == event.window) {
        DispatchTo(*window, event);
        // Return at once: a handler that calls Add or Remove changes windows_ and invalidates this
        // loop's iterators.
        return;
      }
  }
  OnOtherEvent(event);
}
