// The Wayland backend: our windows and their surfaces, overlay-layer ones
// on every output for a full-screen window where the compositor has the
// layer shell, an xdg_toplevel otherwise.
#include "platform/wayland/wayland_backend.h"

#include <unistd.h>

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
  // The protocol objects are destroyed by hand before the erase below, which frees only the
  // structures that hold them.
  for (auto& s : w->surfaces) DestroySurface(*s);
  if (w->timerFd >= 0) close(w->timerFd);
  if (keyboardWindow_ == id) keyboardWindow_ = 0;
  windows_.erase(id);
  wl_display_flush(d_);
}

void WaylandDisplay::ShowWindow(WindowId id) {
  WindowState* w = Find(id);
  if (!w || w->shown) return;
  Realize(id, *w);
  // Set only after Realize: its round trips run ConfigureSurface, which would already commit and
  // queue a Paint for a shown window. Surfaces not configured by now are committed there when
  // their size arrives.
  w->shown = true;
  for (auto& s : w->surfaces)
    if (s->configured) CommitWhole(*s, w->background);
  wl_display_flush(d_);
  Queue(Event{EventKind::Paint, id});
}

void WaylandDisplay::MoveWindow(WindowId id, int, int, int width, int height) {
  // A Wayland client does not place its windows; a toplevel can be sized.
  WindowState* w = Find(id);
  if (!w || w->overlay || w->fullScreen || width <= 0 || height <= 0) return;
  w->width = width;
  w->height = height;
  if (w->surfaces.empty()) return;
  WaylandSurface& s = *w->surfaces.front();
  s.width = width;
  s.height = height;
  // The old buffers have the old size; the next WritableBuffer makes new ones from s.width and
  // s.height.
  ReleaseBuffers(s);
  if (w->shown) CommitWhole(s, w->background);
}

void WaylandDisplay::SetFullScreen(WindowId id) {
  WindowState* w = Find(id);
  if (!w || w->fullScreen) return;
  w->fullScreen = true;
  // With no surface yet, Realize sees fullScreen and can choose overlays. A toplevel that already
  // exists stays one and only asks for full screen; its new size comes back as a configure.
  if (w->surfaces.empty()) {
    Realize(id, *w);
    return;
  }
  WaylandSurface& s = *w->surfaces.front();
  if (s.toplevel) {
    xdg_toplevel_set_fullscreen(s.toplevel, nullptr);
    wl_surface_commit(s.surface);
    wl_display_flush(d_);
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
  // An overlay may have lost its last surface along with its output. It then stays empty until
  // AddOutputToOverlays gives it another, and is not turned into a toplevel.
  if (!w.surfaces.empty() || w.overlay) return;
  if (w.fullScreen && layerShell_ && !outputs_.empty()) {
    w.overlay = true;
    for (const auto& output : outputs_) w.surfaces.push_back(MakeLayerSurface(id, *output));
  } else if (wmBase_) {
    w.surfaces.push_back(MakeToplevelSurface(id, w));
  }
  // The compositor answers each first commit with the surface's size.
  auto unconfigured = [&] {
    for (const auto& s : w.surfaces)
      if (!s->configured) return true;
    return false;
  };
  // Each round trip also dispatches the configure events. The tries are bounded so that a surface
  // left unanswered does not keep the caller looping; WritableBuffer gives it no buffer until it
  // is configured.
  for (int tries = 0; tries < 3 && unconfigured(); ++tries) {
    if (wl_display_roundtrip(d_) < 0) {
      ConnectionLost();
      return;
    }
  }
  // ConfigureSurface has usually noted the size already; a repeat finds it unchanged and queues
  // nothing.
  NoteSize(id, w);
}

std::unique_ptr<WaylandSurface> WaylandDisplay::MakeLayerSurface(WindowId id, const WaylandOutput& output) {
  auto s = std::make_unique<WaylandSurface>();
  s->owner = this;
  s->window = id;
  s->outputName = output.name;
  s->surface = wl_compositor_create_surface(compositor_);
  s->layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, s->surface, output.output,
                                                  ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "screen-saver");
  // The listener holds the raw pointer, so the structure must stay at this address until
  // DestroySurface; moving the unique_ptr into w.surfaces does not move it.
  zwlr_layer_surface_v1_add_listener(s->layer, &kLayerListener, s.get());
  // No size is requested: anchored to all four edges, the surface is given one by the compositor.
  zwlr_layer_surface_v1_set_anchor(s->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // Over panels and bars too, and every key comes to us.
  zwlr_layer_surface_v1_set_exclusive_zone(s->layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(s->layer,
                                                   ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
  // This commit carries no buffer on purpose: it asks for the first configure, and attaching
  // pixels before that is a protocol error.
  wl_surface_commit(s->surface);
  return s;
}

std::unique_ptr<WaylandSurface> WaylandDisplay::MakeToplevelSurface(WindowId id, const WindowState& w) {
  auto s = std::make_unique<WaylandSurface>();
  s->owner = this;
  s->window = id;
  s->surface = wl_compositor_create_surface(compositor_);
  s->xdg = xdg_wm_base_get_xdg_surface(wmBase_, s->surface);
  xdg_surface_add_listener(s->xdg, &kXdgSurfaceListener, s.get());
  s->toplevel = xdg_surface_get_toplevel(s->xdg);
  xdg_toplevel_add_listener(s->toplevel, &kToplevelListener, s.get());
  xdg_toplevel_set_title(s->toplevel, w.title.c_str());
  xdg_toplevel_set_app_id(s->toplevel, w.appId.c_str());
  if (w.fullScreen) xdg_toplevel_set_fullscreen(s->toplevel, nullptr);
  wl_surface_commit(s->surface);
  return s;
}

// The order matters: xdg-shell wants the toplevel gone before its xdg_surface, and that before the
// wl_surface. The structure itself remains with the caller, who must erase it.
void WaylandDisplay::DestroySurface(WaylandSurface& s) {
  if (pointerSurface_ == &s) pointerSurface_ = nullptr;
  ReleaseBuffers(s);
  if (s.layer) zwlr_layer_surface_v1_destroy(s.layer);
  if (s.toplevel) xdg_toplevel_destroy(s.toplevel);
  if (s.xdg) xdg_surface_destroy(s.xdg);
  wl_surface_destroy(s.surface);
}

void WaylandDisplay::ConfigureSurface(WaylandSurface& s, std::uint32_t serial, int width, int height) {
  WindowState* w = Find(s.window);
  if (!w) return;
  // The acknowledgement has to precede the commit that answers it, so it comes before CommitWhole
  // below.
  if (s.layer) zwlr_layer_surface_v1_ack_configure(s.layer, serial);
  if (s.xdg) xdg_surface_ack_configure(s.xdg, serial);
  // A toplevel left to choose keeps the size it has.
  if (width <= 0 || height <= 0) {
    width = s.configured ? s.width : w->width;
    height = s.configured ? s.height : w->height;
  }
  // A first configure counts as a resize even at an unchanged size, so a window already shown gets
  // its first pixels.
  const bool resized = !s.configured || width != s.width || height != s.height;
  s.configured = true;
  if (!resized) return;
  s.width = width;
  s.height = height;
  ReleaseBuffers(s);
  // Only the front surface carries the program's pixels and sets the window's size; the others
  // show the plain background, so they need no Size or Paint.
  const bool first = !w->surfaces.empty() && w->surfaces.front().get() == &s;
  if (first) NoteSize(s.window, *w);
  if (w->shown) {
    CommitWhole(s, w->background);
    if (first) Queue(Event{EventKind::Paint, s.window});
  }
}

// A 640x480 window whose front surface is configured at 1920x1080 takes that size and queues one
// Size event; calling again finds both equal and returns.
void WaylandDisplay::NoteSize(WindowId id, WindowState& w) {
  if (w.surfaces.empty() || !w.surfaces.front()->configured) return;
  const WaylandSurface& s = *w.surfaces.front();
  if (s.width == w.width && s.height == w.height) return;
  w.width = s.width;
  w.height = s.height;
  Event e{EventKind::Size, id};
  e.x = w.width;
  e.y = w.height;
  Queue(e);
}

// The surface is freed before this returns, so LayerClosed must not touch it afterwards.
void WaylandDisplay::CloseSurface(WaylandSurface& s) {
  WindowState* w = Find(s.window);
  if (!w) return;
  for (std::size_t i = 0; i < w->surfaces.size(); ++i)
    if (w->surfaces[i].get() == &s) {
      DropSurface(s.window, *w, i);
      return;
    }
}

// Nothing is destroyed here: the window stays until DestroyWindow is called for it.
void WaylandDisplay::ToplevelClosed(WaylandSurface& s) { Queue(Event{EventKind::Close, s.window}); }

// Losing a surface other than the front one changes nothing for the program. When the front one
// goes, the next moves to index 0 and its size becomes the window's.
void WaylandDisplay::DropSurface(WindowId id, WindowState& w, std::size_t index) {
  DestroySurface(*w.surfaces[index]);
  w.surfaces.erase(w.surfaces.begin() + static_cast<std::ptrdiff_t>(index));
  if (index != 0 || w.surfaces.empty()) return;
  // The next output shows the pixels from now on: the program draws them whole.
  NoteSize(id, w);
  Queue(Event{EventKind::Paint, id});
}

// New surfaces go to the back, so the front one keeps its role; in an overlay left empty the new
// one becomes the front. Pixels follow once ConfigureSurface has its size.
void WaylandDisplay::AddOutputToOverlays(const WaylandOutput& output) {
  for (auto& [id, w] : windows_)
    if (w.overlay) w.surfaces.push_back(MakeLayerSurface(id, output));
}

// Going from back to front, an erase shifts only surfaces already checked, and the test i-- > 0
// ends the unsigned count at index 0 without wrapping inside the loop.
void WaylandDisplay::DropOutputFromOverlays(std::uint32_t name) {
  for (auto& [id, w] : windows_)
    for (std::size_t i = w.surfaces.size(); i-- > 0;)
      if (w.surfaces[i]->layer && w.surfaces[i]->outputName == name) DropSurface(id, w, i);
}

}  // namespace platform
