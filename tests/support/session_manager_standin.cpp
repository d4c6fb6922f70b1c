// The part of GNOME's session manager that the compositor asks about idle
// inhibitors: org.gnome.SessionManager on the session bus with Inhibit,
// Uninhibit and the InhibitedActions property (8: idle), whose change it
// announces. An application's Inhibit call stays until its Uninhibit (or
// the end of this program). Says "ready" on stdout once it owns the name;
// runs until it is ended.
#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr const char* kPath = "/org/gnome/SessionManager";
constexpr const char* kInterface = "org.gnome.SessionManager";

std::map<std::uint32_t, std::uint32_t> g_inhibitors;  // cookie -> flags
std::uint32_t g_nextCookie = 1;

std::uint32_t InhibitedActions() {
  std::uint32_t flags = 0;
  for (const auto& [cookie, f] : g_inhibitors) flags |= f;
  return flags;
}

int Inhibit(sd_bus_message* m, void*, sd_bus_error*) {
  const char *app = nullptr, *reason = nullptr;
  std::uint32_t window = 0, flags = 0;
  const int r = sd_bus_message_read(m, "susu", &app, &window, &reason, &flags);
  if (r < 0) return r;
  const std::uint32_t cookie = g_nextCookie++;
  g_inhibitors[cookie] = flags;
  sd_bus_emit_properties_changed(sd_bus_message_get_bus(m), kPath, kInterface, "InhibitedActions", nullptr);
  return sd_bus_reply_method_return(m, "u", cookie);
}

int Uninhibit(sd_bus_message* m, void*, sd_bus_error*) {
  std::uint32_t cookie = 0;
  const int r = sd_bus_message_read(m, "u", &cookie);
  if (r < 0) return r;
  g_inhibitors.erase(cookie);
  sd_bus_emit_properties_changed(sd_bus_message_get_bus(m), kPath, kInterface, "InhibitedActions", nullptr);
  return sd_bus_reply_method_return(m, "");
}

// The compositor hands its display's name to the session: taken and dropped.
int Setenv(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

int GetInhibitedActions(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
  return sd_bus_message_append(reply, "u", InhibitedActions());
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "susu", "u", Inhibit, 0),
    SD_BUS_METHOD("Uninhibit", "u", "", Uninhibit, 0),
    SD_BUS_METHOD("Setenv", "ss", "", Setenv, 0),
    SD_BUS_PROPERTY("InhibitedActions", "u", GetInhibitedActions, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_VTABLE_END};

}  // namespace

int main() {
  sd_bus* bus = nullptr;
  int r = sd_bus_open_user(&bus);
  if (r >= 0) r = sd_bus_add_object_vtable(bus, nullptr, kPath, kInterface, kVtable, nullptr);
  if (r >= 0) r = sd_bus_request_name(bus, kInterface, 0);
  if (r < 0) {
    std::fprintf(stderr, "session_manager_standin: %s\n", std::strerror(-r));
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    r = sd_bus_process(bus, nullptr);
    if (r < 0) return 1;
    if (r == 0 && sd_bus_wait(bus, UINT64_MAX) < 0) return 1;
  }
}
