// Input for a headless mutter through its remote-desktop interface on the
// session bus: one session, created and started on one connection (a
// session belongs to the connection that made it), for as long as this
// runs. Its devices come with the session's start and go with its end:
// while this runs the seat has its keyboard and pointer, as a desktop's
// has (a keyboard that came with the first key would lose that key). It
// reads commands on stdin, one a line:
//   key KEYSYM   press and release a key (keysym number: 0x20 is space)
//   move DX DY   move the pointer by that much
//   click        press and release the left button
// and answers each with "ok" on stdout once the compositor has taken it,
// "ready" first; "failed" and an end when it cannot.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr int kLeftButton = 0x110;  // BTN_LEFT

int Fail(const char* what, int r, const sd_bus_error& error) {
  std::fprintf(stderr, "mutter_input: %s: %s\n", what, sd_bus_error_is_set(&error) ? error.message : std::strerror(-r));
  return 1;
}

}  // namespace

int main() {
  sd_bus* bus = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r < 0) return Fail("no session bus", r, error);
  r = sd_bus_call_method(bus, kService, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                         "CreateSession", &error, &reply, "");
  if (r < 0) return Fail("CreateSession", r, error);
  const char* path = nullptr;
  if ((r = sd_bus_message_read(reply, "o", &path)) < 0) return Fail("CreateSession's answer", r, error);
  const std::string session = path;
  sd_bus_message_unref(reply);
  auto call = [&](const char* method, const char* types, auto... values) {
    return sd_bus_call_method(bus, kService, session.c_str(), kSessionInterface, method, &error, nullptr, types,
                              values...);
  };
  if ((r = call("Start", "")) < 0) return Fail("Start", r, error);
  std::puts("ready");
  std::fflush(stdout);
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    unsigned keysym = 0;
    double dx = 0, dy = 0;
    if (std::sscanf(line, "key %u", &keysym) == 1) {
      if ((r = call("NotifyKeyboardKeysym", "ub", keysym, 1)) >= 0) r = call("NotifyKeyboardKeysym", "ub", keysym, 0);
    } else if (std::sscanf(line, "move %lf %lf", &dx, &dy) == 2) {
      r = call("NotifyPointerMotionRelative", "dd", dx, dy);
    } else if (std::strcmp(line, "click\n") == 0) {
      if ((r = call("NotifyPointerButton", "ib", kLeftButton, 1)) >= 0)
        r = call("NotifyPointerButton", "ib", kLeftButton, 0);
    } else {
      r = -EINVAL;
    }
    if (r < 0) {
      std::puts("failed");
      line[std::strcspn(line, "\n")] = '\0';
      return Fail(line, r, error);
    }
    std::puts("ok");
    std::fflush(stdout);
  }
  call("Stop", "");
  sd_bus_flush_close_unref(bus);
  return 0;
}
