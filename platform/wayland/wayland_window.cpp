// The Wayland backend: our windows, each one surface: an overlay-layer one
// on its output for a covering window where the compositor has the layer
// shell, an xdg_toplevel otherwise.
#include "platform/wayland/wayland_backend.h"

#include <unistd.h>

#include <cstdint>

namespace platform {
namespace {

// What a window of no given size gets.
constexpr int kDefaultWidth = 640, kDefaultHeight = 480;

// A layer surface gets size and serial in one event, so it can be configured directly, unlike a
// toplevel, whose size arrives separately.
void LayerConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                    std::uint32_t height) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->owner->ConfigureSurface(*s, serial, static_cast<int>(width), static_cast<int>(height));
}

void LayerClosed(void* data, zwlr_layer_surface_v1*) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->owner->CloseSurface(*s);
}

const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void XdgSurfaceConfigure(void* data, xdg_surface*, std::uint32_t serial) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->owner->ConfigureSurface(*s, serial, s->pendingWidth, s->pendingHeight);
}

const xdg_surface_listener kXdgSurfaceListener = {XdgSurfaceConfigure};

// The size is only stored here: the xdg_surface configure that follows ends the sequence and
// carries the serial to acknowledge, and XdgSurfaceConfigure applies both.
void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->pendingWidth = width;
  s->pendingHeight = height;
}

void ToplevelClose(void* data, xdg_toplevel*) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->owner->ToplevelClosed(*s);
}

const xdg_toplevel_listener kToplevelListener = [] {
  xdg_toplevel_listener l{};
  l.configure = ToplevelConfigure;
  l.close = ToplevelClose;
  return l;
}();

// A surface of ours: opaque all over (its buffers have no alpha), so the
// compositor need not blend it with what lies below nor draw that.
wl_surface* MakeOpaqueSurface(wl_compositor* compositor) {
  wl_surface* surface = wl_compositor_create_surface(compositor);
  wl_region* opaque = wl_compositor_create_region(compositor);
  // The compositor clips the region to the surface, whatever its size.
  wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_set_opaque_region(surface, opaque);
  wl_region_destroy(opaque);
  return surface;
}

}  // namespace

// Only the description is recorded. Realize makes the surfaces later, on the first show, present
// or switch to full screen, so that SetFullScreen can still decide which kind they are. An id of 0
// means failure.
WindowId WaylandDisplay::CreateWindow(const WindowDesc& desc) {
  // Child windows live inside other windows, which Wayland has no notion of.
  if (desc.parent || (!wmBase_ && !layerShell_)) return 0;
  const WindowId id = nextWindow_++;
  WindowState& w = windows_[id];
  // Width and height count only as a pair: 800x0 becomes 640x480, not 800x480.
  w.width = desc.width > 0 && desc.height > 0 ? desc.width : kDefaultWidth;
  w.height = desc.width > 0 && desc.height > 0 ? desc.height : kDefaultHeight;
  w.background = desc.background;
  w.title = desc.title;
  w.appId = desc.className;
  return id;
}

void WaylandDisplay::DestroyWindow(WindowId id) {
  WindowState* w = Find(id);
  if (!w) return;
  if (w->surface) DestroySurface(*w->surface);
  if (w->timerFd >= 0) close(w->timerFd);
  if (keyboardWindow_ == id) keyboardWindow_ = 0;
  windows_.erase(id);
  wl_display_flush(d_);
}

void WaylandDisplay::ShowWindow(WindowId id) {
  WindowState* w = Find(id);
  if (!w || w->shown) return;
  Realize(id, *w);
  w->shown = true;
  if (w->overlay && keyboard_ && !keyboardCame_ && !keyboardAwaited_) {
    keyboardAwaited_ = id;
    keyboardDeadline_ = Milliseconds() + kKeyboardGraceMs;
  }
  if (w->surface && w->surface->configured) CommitWhole(*w->surface, w->background);
  wl_display_flush(d_);
  Queue(Event{EventKind::Paint, id});
}

void WaylandDisplay::MoveWindow(WindowId id, int, int, int width, int height) {
  // A Wayland client does not place its windows; a toplevel can be sized.
  WindowState* w = Find(id);
  if (!w || w->overlay || w->fullScreen || width <= 0 || height <= 0) return;
  w->width = width;
  w->height = height;
  if (!w->surface) return;
  WaylandSurface& s = *w->surface;
  s.width = s.pixelWidth = width;
  s.height = s.pixelHeight = height;
  ReleaseBuffers(s);
  if (w->shown) CommitWhole(s, w->background);
}

void WaylandDisplay::SetFullScreen(WindowId id) { CoverMonitor(id, Monitors().front()); }

void WaylandDisplay::CoverMonitor(WindowId id, const Monitor& monitor) {
  WindowState* w = Find(id);
  if (!w) return;
  const WaylandOutput* output = FindOutput(monitor.id);
  const std::uint32_t name = output ? output->name : 0;
  if (w->fullScreen && w->output == name) {
    Realize(id, *w);
    return;
  }
  w->fullScreen = true;
  w->output = name;
  if (!w->realized) {
    Realize(id, *w);
    return;
  }
  if (w->surface && w->surface->toplevel) {
    // The compositor's configure brings the size.
    w->surface->outputName = name;
    xdg_toplevel_set_fullscreen(w->surface->toplevel, output ? output->output : nullptr);
    wl_surface_commit(w->surface->surface);
    wl_display_flush(d_);
    return;
  }
  // A layer surface stays on its output: another one covers the new one.
  if (w->surface) DestroySurface(*w->surface);
  w->surface = MakeSurface(id, *w);
  if (w->surface && !AwaitConfigure(*w->surface)) return;
  NoteSize(id, *w);
  if (w->shown && w->surface && w->surface->configured) {
    CommitWhole(*w->surface, w->background);
    Queue(Event{EventKind::Paint, id});
  }
}

void WaylandDisplay::ClientSize(WindowId id, int* width, int* height) {
  WindowState* w = Find(id);
  *width = w ? w->width : 0;
  *height = w ? w->height : 0;
}

bool WaylandDisplay::IsScreenSaverOverlay(WindowId id) {
  WindowState* w = Find(id);
  return w && w->overlay;
}

void WaylandDisplay::Realize(WindowId id, WindowState& w) {
  if (w.realized) return;
  w.realized = true;
  w.surface = MakeSurface(id, w);
  if (w.surface && AwaitConfigure(*w.surface)) NoteSize(id, w);
}

std::unique_ptr<WaylandSurface> WaylandDisplay::MakeSurface(WindowId id, WindowState& w) {
  const WaylandOutput* output = FindOutput(w.output);
  if (w.fullScreen && layerShell_ && !outputs_.empty()) {
    w.overlay = true;
    return MakeLayerSurface(id, output);
  }
  w.overlay = false;
  if (!wmBase_) return nullptr;
  return MakeToplevelSurface(id, w);
}

// The compositor answers a surface's first commit with its size.
bool WaylandDisplay::AwaitConfigure(const WaylandSurface& s) {
  for (int tries = 0; tries < 3 && !s.configured; ++tries) {
    if (wl_display_roundtrip(d_) < 0) {
      ConnectionLost();
      return false;
    }
  }
  return true;
}

std::unique_ptr<WaylandSurface> WaylandDisplay::MakeLayerSurface(WindowId id, const WaylandOutput* output) {
  auto s = std::make_unique<WaylandSurface>();
  s->owner = this;
  s->window = id;
  s->outputName = output ? output->name : 0;
  s->surface = MakeOpaqueSurface(compositor_);
  AttachScaling(*s);
  s->layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, s->surface, output ? output->output : nullptr,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "screen-saver");
  zwlr_layer_surface_v1_add_listener(s->layer, &kLayerListener, s.get());
  zwlr_layer_surface_v1_set_anchor(s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // Over panels and bars too, and every key comes to us.
  zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  wl_surface_commit(s->surface);
  return s;
}

std::unique_ptr<WaylandSurface> WaylandDisplay::MakeToplevelSurface(WindowId id, const WindowState& w) {
  auto s = std::make_unique<WaylandSurface>();
  s->owner = this;
  s->window = id;
  s->surface = MakeOpaqueSurface(compositor_);
  s->xdg = xdg_wm_base_get_xdg_surface(wmBase_, s->surface);
  xdg_surface_add_listener(s->xdg, &kXdgSurfaceListener, s.get());
  s->toplevel = xdg_surface_get_toplevel(s->xdg);
  xdg_toplevel_add_listener(s->toplevel, &kToplevelListener, s.get());
  xdg_toplevel_set_title(s->toplevel, w.title.c_str());
  xdg_toplevel_set_app_id(s->toplevel, w.appId.c_str());
  if (w.fullScreen) {
    const WaylandOutput* output = FindOutput(w.output);
    s->outputName = output ? output->name : 0;
    AttachScaling(*s);
    xdg_toplevel_set_fullscreen(s->toplevel, output ? output->output : nullptr);
  }
  wl_surface_commit(s->surface);
  return s;
}

void WaylandDisplay::DestroySurface(WaylandSurface& s) {
  if (pointerSurface_ == &s) pointerSurface_ = nullptr;
  ReleaseBuffers(s);
  DetachScaling(s);
  if (s.layer) zwlr_layer_surface_v1_destroy(s.layer);
  if (s.toplevel) xdg_toplevel_destroy(s.toplevel);
  if (s.xdg) xdg_surface_destroy(s.xdg);
  wl_surface_destroy(s.surface);
}

void WaylandDisplay::ConfigureSurface(WaylandSurface& s, std::uint32_t serial, int width, int height) {
  WindowState* w = Find(s.window);
  if (!w) return;
  if (s.layer) zwlr_layer_surface_v1_ack_configure(s.layer, serial);
  if (s.xdg) xdg_surface_ack_configure(s.xdg, serial);
  // A toplevel left to choose keeps the size it has; a covering one starts
  // at its output's.
  if (width <= 0 || height <= 0) {
    const WaylandOutput* output = FindOutput(s.outputName);
    if (s.configured) {
      width = s.width;
      height = s.height;
    } else if (output) {
      const Monitor m = MonitorOf(*output);
      width = m.width / output->scale;
      height = m.height / output->scale;
    } else {
      width = w->width;
      height = w->height;
    }
  }
  const bool first = !s.configured;
  s.configured = true;
  if (!first && width == s.width && height == s.height) return;
  s.width = width;
  s.height = height;
  Rescale(s);
}

void WaylandDisplay::NoteSize(WindowId id, WindowState& w) {
  if (!w.surface || !w.surface->configured) return;
  const WaylandSurface& s = *w.surface;
  if (s.pixelWidth == w.width && s.pixelHeight == w.height) return;
  w.width = s.pixelWidth;
  w.height = s.pixelHeight;
  Event e{EventKind::Size, id};
  e.x = w.width;
  e.y = w.height;
  Queue(e);
}

// The compositor no longer shows the layer surface (its output went or was
// disabled): the window stays, without it, until the program destroys it.
void WaylandDisplay::CloseSurface(WaylandSurface& s) {
  WindowState* w = Find(s.window);
  if (!w || w->surface.get() != &s) return;
  const std::uint32_t output = s.outputName;
  DestroySurface(s);
  w->surface.reset();
  ClaimKeyboard();
  OutputClosed(output);
}

// A compositor may leave the keyboard nowhere when the surface that had it
// goes (sway does): the overlay surfaces that stay ask for it anew, which
// makes it choose among them again.
void WaylandDisplay::ClaimKeyboard() {
  for (auto& [id, w] : windows_) {
    if (!w.shown || !w.surface || !w.surface->layer || !w.surface->configured) continue;
    zwlr_layer_surface_v1_set_keyboard_interactivity(w.surface->layer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(w.surface->surface);
  }
  wl_display_flush(d_);
}

// Nothing is destroyed here: the window stays until DestroyWindow is called for it.
void WaylandDisplay::ToplevelClosed(WaylandSurface& s) { Queue(Event{EventKind::Close, s.window}); }

void WaylandDisplay::DropOutputFromWindows(std::uint32_t name) {
  for (auto& [id, w] : windows_) {
    if (!w.surface || !w.surface->layer || w.surface->outputName != name) continue;
    DestroySurface(*w.surface);
    w.surface.reset();
  }
  ClaimKeyboard();
}

}  // namespace platform
