// The Wayland backend: the connection to the compositor, its globals and
// the display object.
#include "platform/wayland/wayland_backend.h"
#include "platform/backends.h"
#include "platform/posix/posix_signal_wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// Binds at the lower of the two versions, since asking for more than the compositor offers is a
// protocol error: offered 6 and wanted 4 gives 4.
template <typename Interface>
Interface* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
                std::uint32_t wanted) {
  return static_cast<Interface*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// The first global of a kind is kept and later ones are passed over; outputs are the exception,
// each being added.
void RegistryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
  auto* display = static_cast<WaylandDisplay*>(data);
  const std::string kind = interface;
  if (kind == wl_compositor_interface.name && !display->compositor_) {
    display->compositor_ = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (kind == wl_shm_interface.name && !display->shm_) {
    display->shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (kind == wl_seat_interface.name && !display->seat_) {
    display->seat_ = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
  } else if (kind == xdg_wm_base_interface.name && !display->wmBase_) {
    display->wmBase_ = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 1);
  } else if (kind == zwlr_layer_shell_v1_interface.name && !display->layerShell_) {
    display->layerShell_ = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
  } else if (kind == zxdg_output_manager_v1_interface.name && !display->xdgOutputs_) {
    display->xdgOutputs_ = Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
    // Globals may come in any order, so outputs can be there before the manager is.
    display->UseXdgOutputs();
  } else if (kind == wp_viewporter_interface.name && !display->viewporter_) {
    display->viewporter_ = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (kind == wp_fractional_scale_manager_v1_interface.name && !display->fractionalScale_) {
    display->fractionalScale_ =
        Bind<wp_fractional_scale_manager_v1>(registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
  } else if (kind == wl_output_interface.name) {
    display->AddOutput(name, version);
  }
}

void RegistryGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  // The name may be that of any global, not just an output's.
  static_cast<WaylandDisplay*>(data)->RemoveOutput(name);
}

const wl_registry_listener kRegistryListener = {RegistryGlobal, RegistryGlobalRemove};

// A client that leaves pings unanswered may be taken for hung.
void WmBasePing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {WmBasePing};

void SeatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  auto* display = static_cast<WaylandDisplay*>(data);
  // The event carries the seat's whole present set of devices and comes again when it changes, so
  // both calls tell of arrival and loss alike.
  display->UseKeyboard(capabilities & WL_SEAT_CAPABILITY_KEYBOARD);
  display->UsePointer(capabilities & WL_SEAT_CAPABILITY_POINTER);
}
// Seats send their name from version 2 on, and libwayland aborts on an event whose listener entry
// is null.
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

}  // namespace

WaylandDisplay::WaylandDisplay(wl_display* d, xkb_context* xkb) : d_(d), xkb_(xkb) {
  // Non-blocking, so that neither a signal handler's write to a full pipe nor a read of an empty
  // one can hang. A failed pipe is marked with -1, which Connect refuses.
  if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

// The first round trip brings the globals, the second what the bound ones say of themselves. On
// false the object is left half set up, and its destructor cleans up.
bool WaylandDisplay::Connect() {
  registry_ = wl_display_get_registry(d_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  if (wl_display_roundtrip(d_) < 0) return false;
  // Only these are required; the shells, the seat and the scaling globals may be null afterwards.
  if (!compositor_ || !shm_ || wakePipe_[0] < 0) return false;
  if (wmBase_) xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, this);
  if (seat_) wl_seat_add_listener(seat_, &kSeatListener, this);
  // The outputs' modes and the seat's devices.
  if (wl_display_roundtrip(d_) < 0) return false;
  connected_ = true;
  return true;
}

// Also runs after a failed Connect, hence the null checks. Windows go first, while the globals and
// the connection their surfaces depend on still exist; the loop relies on DestroyWindow taking the
// window out of the map. All Wayland objects must go before the disconnect.
WaylandDisplay::~WaylandDisplay() {
  while (!windows_.empty()) DestroyWindow(windows_.begin()->first);
  UseKeyboard(false);
  UsePointer(false);
  for (auto& output : outputs_) {
    if (output->xdgOutput) zxdg_output_v1_destroy(output->xdgOutput);
    wl_output_destroy(output->output);
  }
  if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
  if (fractionalScale_) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
  if (wmBase_) xdg_wm_base_destroy(wmBase_);
  if (seat_) wl_seat_destroy(seat_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  // Sends the destroy requests still buffered, which disconnecting need not do.
  wl_display_flush(d_);
  wl_display_disconnect(d_);
  if (keyState_) xkb_state_unref(keyState_);
  if (keymap_) xkb_keymap_unref(keymap_);
  xkb_context_unref(xkb_);
  // Must come before the close: a signal handler could otherwise write to a closed descriptor, or
  // to another file that was given its number. The read end names the pipe here.
  StopSendingSignalsTo(wakePipe_[0]);
  for (int fd : wakePipe_)
    if (fd >= 0) close(fd);
}

// Several calls may notice the same break, but only the first reports it. Setting `lost_` also
// stops Pump and DispatchPending from using the connection, and the quit reaches the program
// through PeekEvent.
void WaylandDisplay::ConnectionLost() {
  if (lost_) return;
  lost_ = true;
  const int error = wl_display_get_error(d_);
  // With no error recorded by the library, the message falls back on EPIPE.
  std::fprintf(stderr, "%s: the Wayland compositor closed the connection (%s)\n", program_invocation_short_name,
               std::strerror(error ? error : EPIPE));
  PostQuit(1);
}

// The pointer stays good while other windows come and go, as map nodes do not move, but not past
// the removal of its own window.
WaylandDisplay::WindowState* WaylandDisplay::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

// Events can carry a null surface when ours was destroyed before they were dispatched, so null is
// an ordinary argument. The surface is only compared, not used.
WaylandSurface* WaylandDisplay::FindSurface(wl_surface* surface) {
  if (!surface) return nullptr;
  for (auto& [id, w] : windows_)
    if (w.surface && w.surface->surface == surface) return w.surface.get();
  return nullptr;
}

// Returns nullptr when no compositor answers or a required global is absent. Until the display
// object exists, this function must close the connection itself; from then on the destructor does,
// also when Connect fails.
std::unique_ptr<Display> CreateWaylandDisplay() {
  wl_display* d = wl_display_connect(nullptr);
  if (!d) return nullptr;
  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!xkb) {
    wl_display_disconnect(d);
    return nullptr;
  }
  auto display = std::make_unique<WaylandDisplay>(d, xkb);
  if (!display->Connect()) return nullptr;
  return display;
}

}  // namespace platform
