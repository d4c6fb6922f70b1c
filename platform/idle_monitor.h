// The session's idle time as GNOME's compositor keeps it: the
// org.gnome.Mutter.IdleMonitor interface on the session bus (mutter, and
// gnome-shell, which is mutter). That idle time stands still while an
// application inhibits idleness through the session manager (a video
// playing), so a watch on it honours the session's idle inhibitors.
//
// Spoken with sd-bus: a small C library already on every systemd system,
// whose connection is one descriptor that fits a poll() beside the others
// (a started program's end, the termination signals), with no main loop or
// I/O thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class IdleMonitor {
 public:
  // Connects to the session bus and asks for `ownName` there, so that one
  // watcher runs per session. nullptr when there is no session bus, no
  // compositor on it offers the monitor, or the name is taken (`why` says
  // which).
  static std::unique_ptr<IdleMonitor> Connect(const std::string& ownName, std::string* why);
  virtual ~IdleMonitor() = default;

  // A watch that fires each time the idle time reaches `ms` (until the next
  // input starts it again from zero). False when the compositor refuses it.
  virtual bool WatchIdle(std::uint32_t ms) = 0;
  // A watch that fires once, at the next input; Forget drops one not fired.
  virtual bool WatchActive() = 0;
  virtual void ForgetActive() = 0;
  // GNOME's screen shield (its lock, or its fade into the blank screen) is
  // up; false where the session has none.
  virtual bool ScreenShielded() = 0;

  enum class Happening {
    Nothing,     // the time given ran out
    Idle,        // the idle watch fired
    Active,      // the active watch fired
    ChildEnded,  // the process given ended
    Quit,        // SIGTERM, SIGINT or SIGHUP
    Lost,        // the bus or the compositor went away
  };
  // Waits up to `timeoutMs` (-1: no limit) for the next of those; the end
  // of process `pid` counts when `pid` > 0 (the caller reaps it).
  virtual Happening Wait(int pid, int timeoutMs) = 0;
};

// The process id of the program that owns `name` on the session bus; 0 when
// no program does (or there is no session bus).
int SessionBusNameOwner(const std::string& name);

}  // namespace platform
