// GNOME's idle monitor through sd-bus (see idle_monitor.h).
#include "platform/idle_monitor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "platform/posix/posix_signal_wake.h"

namespace platform {
namespace {

constexpr const char* kMonitorName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMonitorInterface = "org.gnome.Mutter.IdleMonitor";

// Turns bus signals, termination signals and the end of a child process into one stream of
// happenings. The signal handlers run inside sd_bus_process and only queue a happening or set
// lost_; Wait hands them out one per call.
class MutterIdleMonitor : public IdleMonitor {
 public:
  explicit MutterIdleMonitor(sd_bus* bus) : bus_(bus) {}
  // The wake pipe is taken out of signal handling before its ends are closed, and the slots are
  // released before the bus they belong to.
  ~MutterIdleMonitor() override {
    if (pidFd_ >= 0) close(pidFd_);
    StopSendingSignalsTo(wake_[0]);
    for (int fd : wake_)
      if (fd >= 0) close(fd);
    sd_bus_slot_unref(fired_);
    sd_bus_slot_unref(ownerChanged_);
    sd_bus_flush_close_unref(bus_);
  }

  // Must succeed before the other methods are used. After a failure nothing is undone here: the
  // destructor copes with a half-made start.
  bool Start(const std::string& ownName, std::string* why) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return Fail(why, std::strerror(errno));
    SendTerminateSignalsTo(wake_[0], wake_[1]);
    // Heard before any watch is added, so that none fires unheard. The
    // compositor sends it to the watch's owner alone.
    int r = sd_bus_match_signal(bus_, &fired_, nullptr, kMonitorPath, kMonitorInterface, "WatchFired",
                                &MutterIdleMonitor::OnWatchFired, this);
    if (r >= 0)
      r = sd_bus_match_signal(bus_, &ownerChanged_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "NameOwnerChanged", &MutterIdleMonitor::OnOwnerChanged, this);
    if (r < 0) return Fail(why, std::string("the session bus refused a signal match: ") + std::strerror(-r));
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error, &reply, "s", kMonitorName);
    int has = 0;
    if (r >= 0) r = sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (r < 0 || !has)
      return Fail(why, "no compositor on the session bus offers org.gnome.Mutter.IdleMonitor (not a GNOME session)");
    // The name doubles as a lock for the session: with no flags set, the request fails with
    // -EEXIST while another connection holds it. It is asked for last, once the monitor is known
    // to be there.
    r = sd_bus_request_name(bus_, ownName.c_str(), 0);
    if (r == -EEXIST) return Fail(why, "another one already watches this session (" + ownName + ")");
    if (r < 0) return Fail(why, "the session bus refused the name " + ownName + ": " + std::strerror(-r));
    return true;
  }

  // The id is kept after the watch fires, so each later signal with the same id queues Idle again.
  bool WatchIdle(std::uint32_t ms) override { return AddWatch("AddIdleWatch", ms, &idleWatch_); }
  // Does nothing when a watch is still pending; an id of 0 means there is none.
  bool WatchActive() override { return activeWatch_ != 0 || AddWatch("AddUserActiveWatch", 0, &activeWatch_); }
  void ForgetActive() override {
    if (activeWatch_ == 0) return;
    sd_bus_call_method(bus_, kMonitorName, kMonitorPath, kMonitorInterface, "RemoveWatch", nullptr, nullptr, "u",
                       activeWatch_);
    // Cleared whatever the call returned, so a signal still on its way for the old id no longer
    // matches.
    activeWatch_ = 0;
  }

  // A call that fails, for instance because nobody offers the service, counts as not shielded.
  bool ScreenShielded() override {
    sd_bus_message* reply = nullptr;
    int active = 0;
    const int r = sd_bus_call_method(bus_, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver",
                                     "GetActive", nullptr, &reply, "");
    if (r >= 0 && sd_bus_message_read(reply, "b", &active) < 0) active = 0;
    sd_bus_message_unref(reply);
    return r >= 0 && active;
  }

  // A negative timeout waits without limit. Each round takes in bus messages first and sleeps in
  // poll only when they brought nothing.
  Happening Wait(int pid, int timeoutMs) override {
    // The descriptor is kept between calls for the same pid. If it cannot be opened it stays -1,
    // which poll skips, and the child's end is not reported.
    if (pid != pidFor_) {
      if (pidFd_ >= 0) close(pidFd_);
      pidFd_ = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
      pidFor_ = pid;
    }
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      // What has come in first, message by message.
      int r;
      // This must come before poll: signals read while a method call awaited its reply sit in the
      // bus's own queue, where the socket no longer shows them. It stops at the first happening,
      // leaving the rest for later calls.
      while (!lost_ && happened_.empty() && (r = sd_bus_process(bus_, nullptr)) != 0)
        if (r < 0) lost_ = true;
      if (!happened_.empty()) {
        const Happening h = happened_.front();
        happened_.pop_front();
        return h;
      }
      // Checked after the queue, so happenings that came before the loss are still delivered.
      if (lost_) return Happening::Lost;

      int wait = -1;
      if (timeoutMs >= 0) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative and still add up: from 10.9 s to 12.1 s is 2000 -
        // 800 = 1200 ms.
        const long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= timeoutMs) return Happening::Nothing;
        wait = static_cast<int>(timeoutMs - spent);
      }
      std::uint64_t busDeadline = 0;
      // The bus gives an absolute monotonic time in microseconds, with UINT64_MAX for none. When
      // it falls due, the next round lets sd_bus_process handle it.
      if (sd_bus_get_timeout(bus_, &busDeadline) >= 0 && busDeadline != UINT64_MAX) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + now.tv_nsec / 1000;
        // Rounded up so that poll does not wake too early: 1500 microseconds left become 2 ms.
        const int busWait = busDeadline <= nowUs ? 0 : static_cast<int>((busDeadline - nowUs + 999) / 1000);
        if (wait < 0 || busWait < wait) wait = busWait;
      }
      const int events = sd_bus_get_events(bus_);
      pollfd fds[3] = {{sd_bus_get_fd(bus_), static_cast<short>(events < 0 ? POLLIN : events), 0},
                       {wake_[0], POLLIN, 0},
                       {pidFd_, POLLIN, 0}};
      // An interrupted poll is no loss; the revents are still 0 then, and the wake pipe is looked
      // at all the same.
      if (poll(fds, 3, wait) < 0 && errno != EINTR) return Happening::Lost;
      if (DrainWakePipe(wake_[0], fds[1].revents != 0)) return Happening::Quit;
      if (pidFd_ >= 0 && fds[2].revents) {
        close(pidFd_);
        pidFd_ = -1;
        // Forgotten, so a later call with the same pid opens a new descriptor.
        pidFor_ = 0;
        return Happening::ChildEnded;
      }
    }
  }

 private:
  static bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
  }

  // An ms of 0 selects the form without an argument. When the call fails, the id keeps its former
  // value.
  bool AddWatch(const char* method, std::uint32_t ms, std::uint32_t* id) {
    sd_bus_message* reply = nullptr;
    int r = ms ? sd_bus_call_method(bus_, kMonitorName, kMonitorPath, kMonitorInterface, method, nullptr, &reply, "t",
                                    static_cast<std::uint64_t>(ms))
               : sd_bus_call_method(bus_, kMonitorName, kMonitorPath, kMonitorInterface, method, nullptr, &reply, "");
    if (r >= 0) r = sd_bus_message_read(reply, "u", id);
    sd_bus_message_unref(reply);
    return r >= 0;
  }

  static int OnWatchFired(sd_bus_message* m, void* data, sd_bus_error*) {
    auto* self = static_cast<MutterIdleMonitor*>(data);
    std::uint32_t id = 0;
    if (sd_bus_message_read(m, "u", &id) < 0 || id == 0) return 0;
    if (id == self->idleWatch_) self->happened_.push_back(Happening::Idle);
    if (id == self->activeWatch_) {
      self->activeWatch_ = 0;  // fired once, and gone
      self->happened_.push_back(Happening::Active);
    }
    return 0;
  }

  // Owner changes of other names arrive here too, hence the comparison. An empty new owner means
  // that nobody holds the name any more.
  static int OnOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*) {
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0) return 0;
    // The compositor left the bus: its watches went with it.
    if (std::strcmp(name, kMonitorName) == 0 && (!after || !*after))
      static_cast<MutterIdleMonitor*>(data)->lost_ = true;
    return 0;
  }

  sd_bus* bus_;
  sd_bus_slot* fired_ = nullptr;
  sd_bus_slot* ownerChanged_ = nullptr;
  std::uint32_t idleWatch_ = 0, activeWatch_ = 0;
  std::deque<Happening> happened_;
  // Once set it stays set: Wait then returns Lost as soon as the queue is empty, and a new monitor
  // has to be connected.
  bool lost_ = false;
  int wake_[2] = {-1, -1};
  int pidFd_ = -1, pidFor_ = 0;
};

}  // namespace

std::unique_ptr<IdleMonitor> IdleMonitor::Connect(const std::string& ownName, std::string* why) {
  sd_bus* bus = nullptr;
  const int r = sd_bus_open_user(&bus);
  if (r < 0) {
    if (why) *why = std::string("no session bus: ") + std::strerror(-r);
    return nullptr;
  }
  // The monitor owns the bus from here on, so a failed Start closes it through the destructor.
  auto monitor = std::make_unique<MutterIdleMonitor>(bus);
  if (!monitor->Start(ownName, why)) return nullptr;
  return monitor;
}

// Asks over a short-lived connection of its own. The result is 0 when the name has no owner and
// also when the bus cannot be reached.
int SessionBusNameOwner(const std::string& name) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return 0;
  sd_bus_message* reply = nullptr;
  std::uint32_t pid = 0;
  const int r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetConnectionUnixProcessID", nullptr, &reply, "s", name.c_str());
  if (r >= 0 && sd_bus_message_read(reply, "u", &pid) < 0) pid = 0;
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return r >= 0 ? static_cast<int>(pid) : 0;
}

}  // namespace platform
