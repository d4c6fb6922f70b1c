// Input for a headless KWin through its fake-input protocol, which KWin
// offers only to a program whose desktop entry (found by the program's
// path) names org_kde_kwin_fake_input in X-KDE-Wayland-Interfaces. While it
// runs the seat has its keyboard and pointer (a device that came with the
// first key would lose that key). It reads commands on stdin, one a line:
//   key CODE     press and release a key (evdev code: 57 is space)
//   move DX DY   move the pointer by that much
//   click        press and release the left button
// and answers each with "ok" on stdout once the compositor has taken it (a
// round trip), "ready" first; "failed" and an end when it cannot.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace {

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    *static_cast<org_kde_kwin_fake_input**>(data) =
        static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  org_kde_kwin_fake_input* input = nullptr;
  wl_registry* registry = display ? wl_display_get_registry(display) : nullptr;
  if (registry) {
    wl_registry_add_listener(registry, &kRegistryListener, &input);
    wl_display_roundtrip(display);
  }
  if (!input) {
    std::puts("failed");
    std::fputs("kwin_input: no compositor that offers org_kde_kwin_fake_input (version 4) to this program\n", stderr);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(input, "velloria tests", "input for the tests");
  auto answer = [&](bool ok) {
    ok = ok && wl_display_roundtrip(display) >= 0;
    std::puts(ok ? "ok" : "failed");
    std::fflush(stdout);
    return ok;
  };
  if (wl_display_roundtrip(display) < 0) return 1;
  std::puts("ready");
  std::fflush(stdout);
  char line[128];
  while (std::fgets(line, sizeof line, stdin)) {
    unsigned code = 0;
    int dx = 0, dy = 0;
    bool ok = true;
    if (std::sscanf(line, "key %u", &code) == 1) {
      org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
      org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (std::sscanf(line, "move %d %d", &dx, &dy) == 2) {
      org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_int(dx), wl_fixed_from_int(dy));
    } else if (std::strcmp(line, "click\n") == 0) {
      org_kde_kwin_fake_input_button(input, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      org_kde_kwin_fake_input_button(input, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      ok = false;
    }
    if (!answer(ok)) return 1;
  }
  org_kde_kwin_fake_input_destroy(input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
