// Run mode: the renderer full screen inside the loader's window, stopped as
// soon as the user touches the keyboard or the mouse.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "loader/loader.h"
#include "platform/pointer_watch.h"
#include "platform/process.h"

namespace {

constexpr int kStartWaitMs = 5000;
constexpr int kStopWaitMs = 5000;
// Without the input grab a key tapped between passes would go unseen: the
// passes then come every 10 ms. With it every key, button and pointer move
// arrives as an event, the renderer's end wakes the wait too, and a pass
// comes at least once a second to raise the cover and look once more.
constexpr int kPassWaitMs = 10;
constexpr int kSafetyWaitMs = 1000;
constexpr int kLookWaitMs = 20;

bool Why(const char* reason) {
  if (std::getenv("GRAFITEL_DEBUG")) std::fprintf(stderr, "grafitel: stopping: %s\n", reason);
  return true;
}

// Handles one event of the loader's own queue; true when it is the quit (a
// termination signal becomes one).
bool IsQuit(Loader& loader, const platform::Event& event) {
  if (event.kind == platform::EventKind::Quit) return true;
  if (event.kind == platform::EventKind::Destroyed && event.window == loader.window) loader.window = 0;
  return false;
}

// A renderer that covers every monitor shows a window for each, one after
// another. The loader looks for them at short passes for a while after the
// start (until it has one per monitor) and after the monitors change, and
// not at all in between.
class WindowLookout {
 public:
  explicit WindowLookout(platform::HostDisplay& d) : d_(d) { Restart(false); }
  // After the monitors changed the count says nothing: it looks for the whole span.
  void Restart(bool monitorsChanged) {
    until_ = d_.Milliseconds() + kStartWaitMs;
    monitors_ = monitorsChanged ? 0 : d_.Monitors().size();
  }
  bool Looking(const Loader& loader) const {
    return static_cast<int>(until_ - d_.Milliseconds()) > 0 && (!monitors_ || loader.adopted.size() < monitors_);
  }

 private:
  platform::HostDisplay& d_;
  std::uint32_t until_ = 0;
  std::size_t monitors_ = 0;  // 0: not known
};

// Makes the renderer's windows shown since the last look children of the
// loader's window, each where it is on the screen (over its monitor).
void AdoptNewWindows(Loader& loader, int pid) {
  platform::HostDisplay& d = *loader.display;
  if (!loader.window) return;
  // A window that is found again is one the system still lists (or one that
  // would not be adopted): the next look tries again.
  for (platform::WindowId child;
       (child = d.FindProcessWindow(pid)) &&
       std::find(loader.adopted.begin(), loader.adopted.end(), child) == loader.adopted.end();) {
    if (!d.AdoptWindow(child, loader.window)) return;
    if (std::getenv("GRAFITEL_DEBUG"))
      std::fprintf(stderr, "grafitel: adopted window %llx\n", static_cast<unsigned long long>(child));
    loader.adopted.push_back(child);
  }
}

// Waits until the renderer shows a window (at most 5000 ms) and makes it a
// child of the loader's window; `grabbed` tells whether the input now comes
// to the loader. A renderer given the loader's window to draw into makes
// none of its own, and is not waited for: one that makes one all the same
// has it adopted by the watch's looks. False when a quit came meanwhile.
bool AdoptRendererWindow(Loader& loader, int pid, bool coverLent, bool* grabbed) {
  platform::HostDisplay& d = *loader.display;
  const std::uint32_t start = d.Milliseconds();
  platform::WindowId child = 0;
  while (!coverLent && !(child = d.FindProcessWindow(pid)) && !platform::ProcessEnded(pid, 0) &&
         static_cast<int>(d.Milliseconds() - start) < kStartWaitMs) {
    // Every waiting event is taken, so that the wait below really waits.
    platform::Event event;
    while (d.PeekEvent(&event))
      if (IsQuit(loader, event)) return !Why("quit while starting");
    d.WaitEventFor(kLookWaitMs);
  }
  if (std::getenv("GRAFITEL_DEBUG"))
    std::fprintf(stderr, "grafitel: renderer window %llx after %u ms\n", static_cast<unsigned long long>(child),
                 static_cast<unsigned>(d.Milliseconds() - start));
  AdoptNewWindows(loader, pid);
  if (loader.window) {
    d.RaiseWindow(loader.window);
    // Keys, buttons and moves come to the loader, which stops the run on them.
    *grabbed = d.GrabInput(loader.window);
  }
  return true;
}

// One watch pass; true when the run should stop.
bool ShouldStop(Loader& loader, int pid, platform::PointerWatch& pointer, WindowLookout& lookout) {
  platform::HostDisplay& d = *loader.display;
  if (d.AnyInputDown()) return Why("a key or button");
  int x, y;
  if (d.PointerOnScreen(&x, &y) && pointer.MovedAway(x, y)) {
    if (std::getenv("GRAFITEL_DEBUG"))
      std::fprintf(stderr, "grafitel: pointer %d,%d from %d,%d\n", x, y, pointer.StartX(), pointer.StartY());
    return Why("pointer moved");
  }
  // Everything that woke the wait: input was looked at above.
  platform::Event event;
  while (d.PeekEvent(&event)) {
    if (IsQuit(loader, event)) return Why("quit");
    if (event.kind == platform::EventKind::MonitorsChanged) {
      // The windows of monitors that went are gone, and their ids may come
      // back as new windows': every window found from now on is adopted.
      loader.adopted.clear();
      lookout.Restart(true);
    }
  }
  if (platform::ProcessEnded(pid, 0)) return Why("the renderer ended");
  if (lookout.Looking(loader)) AdoptNewWindows(loader, pid);
  if (loader.window) d.RaiseWindow(loader.window);
  return false;
}

void StopRenderer(int pid) {
  if (platform::ProcessEnded(pid, 0)) return;
  platform::AskProcessToEnd(pid);
  if (!platform::ProcessEnded(pid, kStopWaitMs)) {
    platform::KillProcess(pid);
    platform::ProcessEnded(pid, kStopWaitMs);
  }
}

}  // namespace

void RunMode(Loader& loader) {
  if (loader.runCommand.empty()) return;
  platform::HostDisplay& d = *loader.display;
  // The renderer takes the keyboard focus, and its window goes with the
  // loader's: the focus found here is given back at the end.
  const std::uint64_t focus = d.KeyboardFocus();
  int width, height;
  d.DesktopSize(&width, &height);  // every monitor: none stays unblanked
  platform::WindowDesc desc = LoaderWindow(loader, width, height);
  desc.role = kCoverRole;
  desc.overrideRedirect = true;
  loader.window = d.CreateWindow(desc);
  if (loader.window) {
    d.ShowWindow(loader.window);
    d.ShowCursor(loader.window, false);
  }
  d.SetScreenSaverRunning(true);
  d.AnyInputDown();  // forget what was pressed before the run
  d.WakeOnChildEnd();
  // The renderer draws inside the cover, as it does inside a screen-saver
  // daemon's window: one sketch on each monitor's part of it. Its own
  // top-level windows would be a window manager's to show, which some do
  // not while they are adopted into the cover.
  const bool coverLent = loader.window && d.LendsWindows();
  if (coverLent) platform::SetVariableForChildren(kScreenSaverWindow, std::to_string(loader.window));
  // The renderer must not outlive the loader, even one killed outright.
  std::string why;
  const int pid = StartConfiguredProgram(loader, loader.runCommand, platform::ChildLifetime::EndsWithParent, &why);
  if (pid) {
    bool grabbed = false;
    if (AdoptRendererWindow(loader, pid, coverLent, &grabbed)) {
      // The first pass notes where the pointer starts.
      platform::PointerWatch pointer;
      WindowLookout lookout(d);
      const int passWait = grabbed ? kSafetyWaitMs : kPassWaitMs;
      while (!ShouldStop(loader, pid, pointer, lookout))
        d.WaitEventFor(lookout.Looking(loader) ? std::min(passWait, kLookWaitMs) : passWait);
    }
    StopRenderer(pid);
  }
  if (loader.window) {
    d.ShowCursor(loader.window, true);
    d.DestroyWindow(loader.window);
    loader.window = 0;
  }
  d.SetScreenSaverRunning(false);
  d.RestoreKeyboardFocus(focus);
  if (!pid) SayCannotStart(loader, "EXE", loader.runCommand, why);
}
