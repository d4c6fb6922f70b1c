// The Wayland backend: the compositor's outputs, as they come and go.
#include <algorithm>

#include "platform/wayland/wayland_backend.h"

namespace platform {
namespace {

// The position feeds NotePointer, which shifts pointer coordinates by the distance between two
// outputs. Odd transforms (1, 3, 5, 7) are the quarter turns, for which ScreenSize swaps width and
// height.
void OutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->x = x;
  output->y = y;
  output->rotated = (transform & 1) != 0;  // 90 and 270 degrees, flipped or not
}

// An output may list several modes, of which only the current one counts. Its size is in hardware
// pixels before rotation and scale.
void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* output = static_cast<WaylandOutput*>(data);
  output->modeWidth = width;
  output->modeHeight = height;
}

void OutputDone(void* data, wl_output*) { static_cast<WaylandOutput*>(data)->owner->HideCursorAgain(); }

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  // ScreenSize divides by the scale, so it must never drop below 1.
  static_cast<WaylandOutput*>(data)->scale = std::max(1, factor);
}

// Members not set here stay null. That holds because AddOutput binds version 2 at most, and those
// four are the events that version can send.
const wl_output_listener kOutputListener = [] {
  wl_output_listener l{};
  l.geometry = OutputGeometry;
  l.mode = OutputMode;
  l.done = OutputDone;
  l.scale = OutputScale;
  return l;
}();

}  // namespace

void WaylandDisplay::AddOutput(std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<WaylandOutput>();
  output->owner = this;
  output->name = name;
  // Version 2 brings the scale; later ones add only names.
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry_, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
  // The listener keeps this raw pointer; the output lives on the heap, so its address survives
  // outputs_ growing.
  wl_output_add_listener(output->output, &kOutputListener, output.get());
  outputs_.push_back(std::move(output));
  // Overlays already up get a surface on the new output as well.
  AddOutputToOverlays(*outputs_.back());
}

void WaylandDisplay::RemoveOutput(std::uint32_t name) {
  auto it = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->name == name; });
  if (it == outputs_.end()) return;
  // The surfaces shown on this output go before the output object itself.
  DropOutputFromOverlays(name);
  wl_output_destroy((*it)->output);
  outputs_.erase(it);
  HideCursorAgain();
}

const WaylandOutput* WaylandDisplay::FindOutput(std::uint32_t name) const {
  for (const auto& output : outputs_)
    if (output->name == name) return output.get();
  return nullptr;
}

// The first output, in the compositor's logical pixels (which our surfaces
// count in).
void WaylandDisplay::ScreenSize(int* width, int* height) {
  *width = *height = 0;
  if (outputs_.empty()) return;
  // A mode of 3840x2160 at scale 2 on a rotated output gives 2160 / 2 = 1080 by 3840 / 2 = 1920.
  const WaylandOutput& o = *outputs_.front();
  *width = (o.rotated ? o.modeHeight : o.modeWidth) / o.scale;
  *height = (o.rotated ? o.modeWidth : o.modeHeight) / o.scale;
}

}  // namespace platform
