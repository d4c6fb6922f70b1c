// The Wayland backend: a covering surface's pixels, its output's own. The
// compositor configures a surface in logical units; the buffers hold them
// times its fractional scale (shown through a viewport at the logical size)
// where it offers both, else times the output's integer scale.
#include "platform/wayland/wayland_backend.h"

namespace platform {
namespace {

constexpr std::uint32_t kScaleUnit = 120;  // the fractional scale counts in 120ths

void FractionalPreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120) {
  auto* s = static_cast<WaylandSurface*>(data);
  s->owner->PreferredScale(*s, scale120);
}

const wp_fractional_scale_v1_listener kFractionalListener = {FractionalPreferredScale};

}  // namespace

int PixelExtent(int logical, int scale, std::uint32_t scale120) {
  if (scale120 == 0) return logical * scale;
  const long long scaled = static_cast<long long>(logical) * scale120;
  return static_cast<int>((scaled + kScaleUnit / 2) / kScaleUnit);
}

std::uint32_t Scale120(int pixels, int logical) {
  if (pixels <= 0 || logical <= 0) return kScaleUnit;
  return static_cast<std::uint32_t>((static_cast<long long>(pixels) * kScaleUnit + logical / 2) / logical);
}

void WaylandDisplay::AttachScaling(WaylandSurface& s) {
  if (!viewporter_ || !fractionalScale_) return;
  s.viewport = wp_viewporter_get_viewport(viewporter_, s.surface);
  s.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(fractionalScale_, s.surface);
  wp_fractional_scale_v1_add_listener(s.fractional, &kFractionalListener, &s);
}

void WaylandDisplay::DetachScaling(WaylandSurface& s) {
  if (s.fractional) wp_fractional_scale_v1_destroy(s.fractional);
  if (s.viewport) wp_viewport_destroy(s.viewport);
  s.fractional = nullptr;
  s.viewport = nullptr;
}

void WaylandDisplay::PreferredScale(WaylandSurface& s, std::uint32_t scale120) {
  if (scale120 == 0 || scale120 == s.scale120) return;
  s.scale120 = scale120;
  if (s.configured && s.mapped) Rescale(s);
}

void WaylandDisplay::Rescale(WaylandSurface& s) {
  WindowState* w = Find(s.window);
  if (!w || !s.configured) return;
  const WaylandOutput* output = s.outputName ? FindOutput(s.outputName) : nullptr;
  int scale = 1;
  std::uint32_t scale120 = 0;
  if (s.viewport) {
    // Until the surface shows on its output, the scale that shows the
    // output's own pixels over it: a compositor may name a scale of 1 before
    // (KWin does), and the first sketch would start at the wrong size.
    scale120 = s.scale120;
    if (output && (!s.mapped || !scale120)) scale120 = Scale120(MonitorOf(*output).width, s.width);
  } else if (output && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(compositor_)) >= 3) {
    scale = output->scale;  // the buffer scale came with version 3
  }
  const int width = PixelExtent(s.width, scale, scale120);
  const int height = PixelExtent(s.height, scale, scale120);
  const bool resized = width != s.pixelWidth || height != s.pixelHeight;
  if (s.viewport) {
    wp_viewport_set_destination(s.viewport, s.width, s.height);
  } else if (scale != s.scale) {
    wl_surface_set_buffer_scale(s.surface, scale);
  }
  s.scale = scale;
  if (resized) {
    s.pixelWidth = width;
    s.pixelHeight = height;
    ReleaseBuffers(s);
    NoteSize(s.window, *w);
  }
  if (!w->shown) return;
  CommitWhole(s, w->background);
  if (resized) Queue(Event{EventKind::Paint, s.window});
}

// An output's scale applies to the surfaces on it once they are the size
// it implies: at once where they are (a scale and a mode changed together),
// else at the configure that brings that size.
void WaylandDisplay::RescaleOutput(const WaylandOutput& output) {
  const Monitor m = MonitorOf(output);
  for (auto& [id, w] : windows_) {
    WaylandSurface* s = w.surface.get();
    if (!s || !s->configured || s->viewport || s->outputName != output.name || s->scale == output.scale) continue;
    if (s->width * output.scale == m.width && s->height * output.scale == m.height) Rescale(*s);
  }
}

}  // namespace platform
