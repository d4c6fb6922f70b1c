// The watcher's loop: the renderer started when the session has been idle
// for the time given, ended (if it has not ended itself) at the next input.
#include <cstdio>
#include <memory>

#include "idle/watcher.h"
#include "platform/idle_monitor.h"
#include "platform/process.h"

namespace {

using Happening = platform::IdleMonitor::Happening;

// How long the renderer has to end when asked, before it is killed.
constexpr int kEndGraceMs = 5000;

// Asks the renderer to end and waits for it (killing it after the grace);
// true when a termination signal came meanwhile.
bool EndRenderer(platform::IdleMonitor& monitor, int pid) {
  platform::AskProcessToEnd(pid);
  bool quit = false;
  for (Happening h; (h = monitor.Wait(pid, kEndGraceMs)) != Happening::ChildEnded;) {
    if (h == Happening::Quit || h == Happening::Lost) quit = true;
    if (h == Happening::Nothing || h == Happening::Lost) {
      platform::KillProcess(pid);
      break;
    }
  }
  platform::ProcessEnded(pid, kEndGraceMs);
  return quit;
}

}  // namespace

int WatchSession(const WatchOptions& options) {
  std::string why;
  std::unique_ptr<platform::IdleMonitor> monitor = platform::IdleMonitor::Connect(kWatcherBusName, &why);
  if (!monitor) {
    std::fprintf(stderr, "velloria-idle: %s\n", why.c_str());
    return 1;
  }
  if (!monitor->WatchIdle(static_cast<std::uint32_t>(options.timeoutSeconds) * 1000u)) {
    std::fputs("velloria-idle: the compositor refused an idle watch\n", stderr);
    return 1;
  }
  int renderer = 0;
  for (;;) {
    switch (monitor->Wait(renderer, -1)) {
      case Happening::Idle:
        // Behind GNOME's own shield (locked, or fading to blank) no one
        // would see it.
        if (renderer || monitor->ScreenShielded()) break;
        // Input from the start on, even the first move that the renderer
        // itself lets pass, ends it.
        if (!monitor->WatchActive()) std::fputs("velloria-idle: the compositor refused an input watch\n", stderr);
        renderer = platform::StartProcess(options.renderer, "", platform::ChildLifetime::EndsWithParent, &why);
        if (!renderer) std::fprintf(stderr, "velloria-idle: %s\n", why.c_str());
        break;
      case Happening::Active:
        if (renderer) {
          const bool quit = EndRenderer(*monitor, renderer);
          renderer = 0;
          if (quit) return 0;
        }
        break;
      case Happening::ChildEnded:
        platform::ProcessEnded(renderer, kEndGraceMs);
        renderer = 0;
        monitor->ForgetActive();
        break;
      case Happening::Quit:
      case Happening::Lost:
        if (renderer) EndRenderer(*monitor, renderer);
        return 0;
      case Happening::Nothing: break;
    }
  }
}
