// ODesk: the renderer on every monitor. One ORendererWindow covers each
// monitor, each with its own sketch and its own random sequence; all take
// their pictures from one playlist through one feed (one reader), so that
// no two show the same picture at once while the pictures number at least
// the windows. One event loop serves them all, and ends them all together:
// any key or button on any window, a window closed or destroyed, the quit
// (SIGTERM). With one monitor it is the one window the renderer always had.
//
// Use (a backend that lists its monitors and covers them is all it needs):
//
//   ODesk desk(&playlist, [&](ORendererShared* shared) {
//     auto window = std::make_unique<ORendererWindow>(shared);
//     window->folders = ...;  // settings, overrides, as for one window
//     return window;
//   });
//   if (!desk.Open(display, host)) return 1;
//   int code = desk.Run();
//
// Drawing into another program's window (a screen-saver daemon's), the desk
// draws into it as one window does, unless it spans several monitors: then
// a child window of it on each monitor's part, each its own sketch.
//
// The desk follows EventKind::MonitorsChanged: a window for each new
// monitor (its own sketch, from the next picture), the window of a monitor
// that is gone destroyed, a window whose monitor moved or changed size
// placed and sized again (a new canvas). Changes are made between events,
// never inside a window's preparation.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/window_group.h"
#include "platform/platform.h"
#include "renderer/main_window.h"
#include "renderer/playlist.h"

class ODesk : public OWindowGroup {
 public:
  // Makes one window, not yet created, for the desk's shared feed.
  using WindowMaker = std::function<std::unique_ptr<ORendererWindow>(ORendererShared* shared)>;
  ODesk(OPlaylist* playlist, WindowMaker maker) : shared(playlist), maker_(std::move(maker)) {}

  // A window on every monitor; or, given `host` (another program's window),
  // the host drawn into, or when it spans several monitors a child window
  // of it on each monitor's part. False when no window could be made.
  bool Open(platform::Display& display, platform::WindowId host = 0);
  // Runs the windows until the quit; every window then ends, and the quit's
  // code is returned.
  int Run();
  // The windows, in the order of the monitors they cover.
  const std::vector<std::unique_ptr<ORendererWindow>>& RendererWindows() const { return windows_; }

  ORendererShared shared;

 protected:
  void DispatchTo(OWindow& window, const platform::Event& event) override;
  void OnOtherEvent(const platform::Event& event) override;

 private:
  // A new window: covering `monitor`, or drawn into `host`. Null when it
  // cannot be made.
  std::unique_ptr<ORendererWindow> MakeWindow(const platform::Monitor* monitor, platform::WindowId host,
                                              const std::function<void(ORendererWindow&)>& more = nullptr);
  // The parts of the host window that lie on the monitors, in its own
  // coordinates; empty when that cannot be told.
  std::vector<platform::Rect> HostParts(platform::WindowId host);
  // A child window of the host on one part of it.
  std::unique_ptr<ORendererWindow> MakePart(platform::WindowId host, const platform::Rect& part);
  void Adopt(std::unique_ptr<ORendererWindow> window);
  void Drop(ORendererWindow* window);
  // Brings the windows in line with the monitors as they are now.
  void FollowMonitors();

  WindowMaker maker_;
  platform::Display* display_ = nullptr;
  bool embedded_ = false;
  bool monitorsChanged_ = false;
  int primaryX_ = 0, primaryY_ = 0;  // where the windows were placed from
  std::vector<std::unique_ptr<ORendererWindow>> windows_;
  // The window whose random state is the generator's now (inside its events).
  ORendererWindow* live_ = nullptr;
};
