/*
 * Opens one window per monitor, or draws into a host window or its parts, then runs a single event
 * loop over them until a quit event. Open must come before Run, since it sets the display that the
 * rest uses. Run takes one event at a time and routes it; DispatchTo wraps the delivery so that
 * the one global random state holds the sequence of the window being served. A monitor change only
 * sets a flag during routing, and Run acts on it once routing has returned.
 */
#include "renderer/desk.h"

#include <algorithm>
#include <cstdio>

#include "renderer/random.h"

bool ODesk::Open(platform::Display& display, platform::WindowId host) {
  display_ = &display;
  embedded_ = host != 0;
  if (embedded_) {
    // A host window over several monitors gets a window of ours on each
    // monitor's part of it; one within a monitor is drawn into itself.
    const std::vector<platform::Rect> parts = HostParts(host);
    if (parts.size() < 2) {
      if (auto window = MakeWindow(nullptr, host)) Adopt(std::move(window));
    }
    // The size test in the loop condition makes this the other half of the check above: with fewer
    // than two parts the loop does not run.
    for (std::size_t i = 0; parts.size() >= 2 && i < parts.size(); ++i)
      if (auto window = MakePart(host, parts[i])) Adopt(std::move(window));
  } else {
    const std::vector<platform::Monitor> monitors = display.Monitors();
    primaryX_ = monitors.front().x;
    primaryY_ = monitors.front().y;
    for (const platform::Monitor& monitor : monitors)
      if (auto window = MakeWindow(&monitor, 0)) Adopt(std::move(window));
  }
  return !windows_.empty();
}

// `more` runs after the maker's settings and before Create, so what MakePart sets there is in
// place when the window is created.
std::unique_ptr<ORendererWindow> ODesk::MakeWindow(const platform::Monitor* monitor, platform::WindowId host,
                                                   const std::function<void(ORendererWindow&)>& more) {
  std::unique_ptr<ORendererWindow> window = maker_(&shared);
  if (monitor) window->monitor = *monitor;
  if (host) window->UseExistingWindow(host);
  if (more) more(*window);
  window->noCaption = true;
  window->fixedFrame = true;
  window->backgroundColor = 0xFFFFFF;
  // A window's start-up seeds the generator: the seed is the window's.
  const std::uint32_t outer = randomState;
  if (!window->Create("Velloria Grafitel", "OWindow", 800, 600, 1)) return nullptr;
  window->ownRandom = randomState;
  randomState = outer;
  window->SetTickInterval(1);
  window->lastTickTime = display_->Milliseconds();
  return window;
}

// A host spanning x 1000 to 3000 over monitors at 0 to 1920 and 1920 to 3840 gives parts 0 to 920
// and 920 to 2000, counted from the host's left edge.
std::vector<platform::Rect> ODesk::HostParts(platform::WindowId host) {
  std::vector<platform::Rect> parts;
  platform::Rect area;
  // The root window itself is drawn into whole: windows of ours on it would
  // be top-level windows, a window manager's to frame.
  if (host == display_->RootWindowId() || !display_->WindowArea(host, &area)) return parts;
  for (const platform::Monitor& m : display_->Monitors()) {
    const int left = std::max(area.left, m.x), top = std::max(area.top, m.y);
    const int right = std::min(area.right, m.x + m.width), bottom = std::min(area.bottom, m.y + m.height);
    if (right > left && bottom > top)
      parts.push_back(platform::Rect{left - area.left, top - area.top, right - area.left, bottom - area.top});
  }
  return parts;
}

std::unique_ptr<ORendererWindow> ODesk::MakePart(platform::WindowId host, const platform::Rect& part) {
  return MakeWindow(nullptr, 0, [&](ORendererWindow& window) {
    window.parent = host;
    window.takesInput = false;  // the host owns the input, as it owns its window
    window.partOfHost = part;
  });
}

void ODesk::Adopt(std::unique_ptr<ORendererWindow> window) {
  Add(window.get());
  window->Show();
  windows_.push_back(std::move(window));
}

// Erasing comes last because it destroys the object: the group and the feed must have let go of
// the pointer, and OnDestroy and DestroyWindow still use it. `window` is dangling afterwards.
void ODesk::Drop(ORendererWindow* window) {
  Remove(window);
  shared.feed.Forget(window);
  window->OnDestroy();
  display_->DestroyWindow(window->window);
  windows_.erase(std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window; }));
}

int ODesk::Run() {
  for (;;) {
    platform::Event event;
    if (!display_->PeekEvent(&event)) {
      display_->WaitEvent();
      continue;
    }
    if (event.kind == platform::EventKind::Quit) {
      for (auto& window : windows_) window->OnDestroy();
      return event.code;
    }
    Route(event);
    // Here no handler of a window is still running, so FollowMonitors may destroy windows.
    if (monitorsChanged_) FollowMonitors();
  }
}

void ODesk::DispatchTo(OWindow& target, const platform::Event& event) {
  auto& window = static_cast<ORendererWindow&>(target);
  // The generator already holds this window's state. Loading ownRandom again would rewind the
  // sequence to where the outer event began.
  if (&window == live_) {  // an event the window's own preparation pumps
    OWindowGroup::DispatchTo(window, event);
    return;
  }
  // If window A pumps an event for B, A's state is stored, B's is loaded, run and stored, and then
  // A's is put back.
  ORendererWindow* outer = live_;
  if (outer) outer->ownRandom = randomState;
  randomState = window.ownRandom;
  live_ = &window;
  OWindowGroup::DispatchTo(window, event);
  window.ownRandom = randomState;
  live_ = outer;
  if (outer) randomState = outer->ownRandom;
}

void ODesk::OnOtherEvent(const platform::Event& event) {
  // Embedded windows are made without a monitor, which FollowMonitors reads from every window.
  if (event.kind == platform::EventKind::MonitorsChanged && !embedded_) monitorsChanged_ = true;
}

void ODesk::FollowMonitors() {
  monitorsChanged_ = false;
  const std::vector<platform::Monitor> monitors = display_->Monitors();
  const auto find = [&](std::uint64_t id) {
    return std::find_if(monitors.begin(), monitors.end(), [&](const platform::Monitor& m) { return m.id == id; });
  };
  // Counts down because Drop erases from windows_, which shifts the later entries.
  for (std::size_t i = windows_.size(); i-- > 0;) {
    ORendererWindow* window = windows_[i].get();
    if (find(window->monitor->id) == monitors.end()) Drop(window);
  }
  // Placed counting from the primary's corner: a new primary moves them all.
  const bool newOrigin = monitors.front().x != primaryX_ || monitors.front().y != primaryY_;
  primaryX_ = monitors.front().x;
  primaryY_ = monitors.front().y;
  for (auto& window : windows_) {
    // The lookup succeeds because windows whose monitor is gone were dropped above.
    const platform::Monitor& now = *find(window->monitor->id);
    const platform::Monitor& was = *window->monitor;
    // `was` refers to the window's own record, so the comparison has to come before that record is
    // overwritten.
    const bool moved = now.x != was.x || now.y != was.y || now.width != was.width || now.height != was.height;
    window->monitor = now;
    if (moved || newOrigin) window->CoverTheMonitor();
  }
  for (const platform::Monitor& monitor : monitors) {
    const bool covered =
        std::any_of(windows_.begin(), windows_.end(), [&](const auto& w) { return w->monitor->id == monitor.id; });
    if (covered) continue;
    // A monitor whose window fails stays uncovered, so the next monitor change tries it again.
    if (auto window = MakeWindow(&monitor, 0))
      Adopt(std::move(window));
    else
      std::fprintf(stderr, "velloria: no window on monitor %s\n", monitor.name.c_str());
  }
}
