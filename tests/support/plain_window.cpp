// A plain window for the Wayland tests: an xdg_toplevel of one colour
// (kPlainWindowColor), painted through wl_shm at whatever size the
// compositor gives it. It tells on stderr, a line each, what a test asks
// about: "shown" once its first picture is committed, "focus" and "unfocus"
// as it gains and loses the keyboard, "key N" for each key pressed on it.
// It runs until the compositor goes or a signal ends it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/wayland_test_programs.h"
#include "xdg-shell-client-protocol.h"

namespace {

// The state shared by the listeners that need it, passed to them as their data pointer. width and
// height are the size wanted next; shownWidth and shownHeight are the size last painted and
// committed, zero until the first picture. OnSurfaceConfigure compares the two pairs to decide
// whether to paint.
struct PlainWindow {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  int width = 320, height = 240;  // until the compositor says otherwise
  int shownWidth = 0, shownHeight = 0;
  std::vector<wl_buffer*> buffers;  // kept until the end: the compositor may still show them
};

void Say(const char* line) {
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
}

// A buffer of the window's size filled with its colour; nullptr on failure.
wl_buffer* PaintedBuffer(PlainWindow& w) {
  // Four bytes a pixel with no padding between rows: 320 x 240 gives a stride of 1280 and a size
  // of 307200 bytes.
  const int stride = 4 * w.width;
  const std::size_t size = static_cast<std::size_t>(stride) * w.height;
  const int fd = memfd_create("velloria-plain-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return nullptr;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto* pixels = static_cast<std::uint32_t*>(memory);
  for (std::size_t i = 0; i < size / 4; ++i) pixels[i] = kPlainWindowColor;
  // The pixels live in the memfd, not in this mapping, so they remain after the unmapping.
  munmap(memory, size);
  wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, static_cast<std::int32_t>(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, w.width, w.height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive on the compositor's side, so the pool can go at once.
  // The descriptor can be closed too, as libwayland duplicates it when the request is queued.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// Just notes the size. The xdg_surface configure event that ends the sequence does the painting,
// once the whole new state is known. A zero width or height leaves the choice to the client, so
// the size held so far stays.
void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
  auto* w = static_cast<PlainWindow*>(data);
  if (width > 0 && height > 0) {
    w->width = width;
    w->height = height;
  }
}
// A request to close is ignored; the window stays up.
void OnToplevelClose(void*, xdg_toplevel*) {}
// This event and the next belong to later versions of xdg_wm_base than the version 1 bound in
// OnGlobal; the empty handlers fill their places in the listener.
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose, OnToplevelBounds,
                                                 OnToplevelCapabilities};

void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* w = static_cast<PlainWindow*>(data);
  // The acknowledgement has to come before the commit that answers it, so it precedes both paths
  // below.
  xdg_surface_ack_configure(surface, serial);
  // At an unchanged size the commit alone is enough, and the buffer already attached stays. The
  // first configure cannot end here, because the shown size is still zero.
  if (w->width == w->shownWidth && w->height == w->shownHeight) {
    wl_surface_commit(w->surface);
    return;
  }
  wl_buffer* buffer = PaintedBuffer(*w);
  if (!buffer) {
    // The shown size is left as it was, so the next configure tries to paint again.
    Say("no buffer");
    return;
  }
  w->buffers.push_back(buffer);
  wl_surface_attach(w->surface, buffer, 0, 0);
  wl_surface_damage_buffer(w->surface, 0, 0, w->width, w->height);
  wl_surface_commit(w->surface);
  // The shown width is zero just before the first picture, so this has to be tested before the
  // size is stored below.
  if (w->shownWidth == 0) Say("shown");
  w->shownWidth = w->width;
  w->shownHeight = w->height;
}
const xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};

// A compositor may take a client that leaves pings unanswered for hung.
void OnPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {OnPing};

// The descriptor belongs to the client once received; without the close each keymap would leak
// one. The keymap itself is not needed, as OnKey reports raw codes.
void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
void OnEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { Say("focus"); }
void OnLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) { Say("unfocus"); }
void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  char line[32];
  // The code is the evdev one as it came over the wire, without the offset of 8 that XKB keycodes
  // have: space is "key 57".
  std::snprintf(line, sizeof line, "key %u", key);
  Say(line);
}
void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnEnter, OnLeave, OnKey, OnModifiers, OnRepeatInfo};

// The event comes again whenever the seat's devices change, so the checks on w->keyboard keep a
// repeat from making a second keyboard object, which would report each key twice.
void OnCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* w = static_cast<PlainWindow*>(data);
  const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  if (hasKeyboard && !w->keyboard) {
    w->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(w->keyboard, &kKeyboardListener, w);
  } else if (!hasKeyboard && w->keyboard) {
    wl_keyboard_release(w->keyboard);
    w->keyboard = nullptr;
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* w = static_cast<PlainWindow*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    // Version 4 is the first with wl_surface_damage_buffer, which OnSurfaceConfigure calls.
    w->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    w->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    w->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(w->wmBase, &kWmBaseListener, w);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !w->seat) {
    w->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    wl_seat_add_listener(w->seat, &kSeatListener, w);
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

int main() {
  PlainWindow w;
  w.display = wl_display_connect(nullptr);
  if (!w.display) {
    Say("no compositor");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(w.display);
  wl_registry_add_listener(registry, &kRegistryListener, &w);
  // The globals have been announced and bound by the time this returns, so the check below can
  // rely on the pointers. A seat is not required: without one the window shows but reports no
  // focus or keys.
  wl_display_roundtrip(w.display);
  if (!w.compositor || !w.shm || !w.wmBase) {
    Say("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
    return 1;
  }
  w.surface = wl_compositor_create_surface(w.compositor);
  w.xdgSurface = xdg_wm_base_get_xdg_surface(w.wmBase, w.surface);
  xdg_surface_add_listener(w.xdgSurface, &kSurfaceListener, &w);
  w.toplevel = xdg_surface_get_toplevel(w.xdgSurface);
  xdg_toplevel_add_listener(w.toplevel, &kToplevelListener, &w);
  xdg_toplevel_set_app_id(w.toplevel, kPlainWindowAppId);
  xdg_toplevel_set_title(w.toplevel, "Plain window");
  // This first commit carries no buffer on purpose: it asks for the initial configure, and
  // attaching a buffer before that has been acknowledged is a protocol error. The listeners are
  // set beforehand so that the answer finds them.
  wl_surface_commit(w.surface);
  // From here on the listeners do the work; dispatch returns -1 when the connection is lost.
  while (wl_display_dispatch(w.display) != -1) {
  }
  return 0;
}
