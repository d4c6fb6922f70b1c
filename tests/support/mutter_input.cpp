// Input for a headless mutter through its remote-desktop interface on the
// session bus: one session, created, started, used and stopped on one
// connection (a session belongs to the connection that made it).
//
//   mutter_input key KEYSYM     press and release a key (keysym number: 0x20 is space)
//   mutter_input move DX DY     move the pointer by that much
//   mutter_input click          press and release the left button
#include <systemd/sd-bus.h>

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

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (!((what == "key" && argc == 3) || (what == "move" && argc == 4) || (what == "click" && argc == 2))) {
    std::fputs("usage: mutter_input key KEYSYM | move DX DY | click\n", stderr);
    return 2;
  }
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
  if (what == "key") {
    const unsigned keysym = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0));
    if ((r = call("NotifyKeyboardKeysym", "ub", keysym, 1)) < 0 ||
        (r = call("NotifyKeyboardKeysym", "ub", keysym, 0)) < 0)
      return Fail("NotifyKeyboardKeysym", r, error);
  } else if (what == "move") {
    if ((r = call("NotifyPointerMotionRelative", "dd", std::atof(argv[2]), std::atof(argv[3]))) < 0)
      return Fail("NotifyPointerMotionRelative", r, error);
  } else {
    if ((r = call("NotifyPointerButton", "ib", kLeftButton, 1)) < 0 ||
        (r = call("NotifyPointerButton", "ib", kLeftButton, 0)) < 0)
      return Fail("NotifyPointerButton", r, error);
  }
  call("Stop", "");
  sd_bus_flush_close_unref(bus);
  return 0;
}
