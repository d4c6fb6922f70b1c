// The Wayland backend: the compositor's outputs, as they come and go, and
// the monitors they are.
#include <algorithm>

#include "platform/wayland/wayland_backend.h"

namespace platform {
namespace {

// Gathers what the compositor says of each output and turns it into Monitor values. The listener
// callbacks get the WaylandOutput as their data and store its fields; a done event passes it to
// OutputDescribed, which compares the result with the last one announced, rescales surfaces and
// queues MonitorsChanged. AddOutput and RemoveOutput create and free the entries of outputs_,
// while OutputClosed only marks one, and the next complete description brings it back.
void OutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t transform) {
  auto* output = static_cast<WaylandOutput*>(data);
  // With an xdg-output attached the place comes from XdgOutputPosition, and a later geometry event
  // must not overwrite it.
  if (!output->xdgOutput) {
    output->x = x;
    output->y = y;
  }
  output->rotated = (transform & 1) != 0;  // 90 and 270 degrees, flipped or not
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
  // The size kept is the current mode's, before rotation; MonitorOf swaps the sides.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* output = static_cast<WaylandOutput*>(data);
  output->modeWidth = width;
  output->modeHeight = height;
}

void OutputDone(void* data, wl_output*) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->owner->OutputDescribed(*output);
}

void OutputScale(void* data, wl_output*, std::int32_t factor) {
  // At least 1, since ConfigureSurface divides the monitor's size by it.
  static_cast<WaylandOutput*>(data)->scale = std::max(1, factor);
}

void OutputName(void* data, wl_output*, const char* name) { static_cast<WaylandOutput*>(data)->label = name; }
void OutputDescription(void*, wl_output*, const char*) {}

const wl_output_listener kOutputListener = [] {
  wl_output_listener l{};
  l.geometry = OutputGeometry;
  l.mode = OutputMode;
  l.done = OutputDone;
  l.scale = OutputScale;
  l.name = OutputName;
  l.description = OutputDescription;
  return l;
}();

// xdg-output: the place in the layout, which wl_output's geometry may
// leave at 0, 0 (wlroots does). Version 3 closes its descriptions with
// wl_output's done; earlier ones with their own.
void XdgOutputPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->x = x;
  output->y = y;
  output->placed = true;
}
void XdgOutputSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
// May come besides wl_output's done for the same change; the second finds the monitor as announced
// and queues nothing.
void XdgOutputDone(void* data, zxdg_output_v1*) {
  auto* output = static_cast<WaylandOutput*>(data);
  output->owner->OutputDescribed(*output);
}
void XdgOutputName(void*, zxdg_output_v1*, const char*) {}
void XdgOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {XdgOutputPosition, XdgOutputSize, XdgOutputDone, XdgOutputName,
                                                    XdgOutputDescription};

// The scale is not compared: a change of it alone goes through RescaleOutput and queues no
// MonitorsChanged.
bool SameMonitor(const Monitor& a, const Monitor& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.name == b.name;
}

}  // namespace

Monitor MonitorOf(const WaylandOutput& output) {
  Monitor m;
  m.id = output.name;
  m.x = output.x;
  m.y = output.y;
  // A 1920x1080 mode turned by 90 degrees gives a monitor 1080 wide and 1920 high.
  m.width = output.rotated ? output.modeHeight : output.modeWidth;
  m.height = output.rotated ? output.modeWidth : output.modeHeight;
  m.name = output.label;
  return m;
}

void WaylandDisplay::AddOutput(std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<WaylandOutput>();
  output->owner = this;
  output->name = name;
  // Version 2 brings the scale, version 4 the name.
  output->output = static_cast<wl_output*>(
      wl_registry_bind(registry_, name, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
  // The listener holds a raw pointer: the object sits on the heap, so it stays put as outputs_
  // grows.
  wl_output_add_listener(output->output, &kOutputListener, output.get());
  outputs_.push_back(std::move(output));
  UseXdgOutputs();
}

void WaylandDisplay::UseXdgOutputs() {
  if (!xdgOutputs_) return;
  for (auto& output : outputs_) {
    // AddOutput calls this for each new output, so those that have their xdg-output are passed
    // over.
    if (output->xdgOutput) continue;
    output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output->output);
    zxdg_output_v1_add_listener(output->xdgOutput, &kXdgOutputListener, output.get());
  }
}

// Each done event closes a description: the output's first one makes it a
// monitor, later ones may change it; a changed scale changes its surfaces'
// pixels.
void WaylandDisplay::OutputDescribed(WaylandOutput& output) {
  HideCursorAgain();
  if (output.xdgOutput && !output.placed) return;  // its place is still to come
  const Monitor now = MonitorOf(output);
  const bool news = !output.described || output.closed || !SameMonitor(now, output.announced);
  output.described = true;
  output.closed = false;
  output.announced = now;
  RescaleOutput(output);
  // Until connected_ is set the description is stored without an event.
  if (news && connected_) Queue(Event{EventKind::MonitorsChanged});
}

void WaylandDisplay::OutputClosed(std::uint32_t name) {
  for (auto& output : outputs_) {
    // A closed output is passed over, so several surfaces closed on it queue one event.
    if (output->name != name || !output->described || output->closed) continue;
    output->closed = true;
    Queue(Event{EventKind::MonitorsChanged});
  }
}

void WaylandDisplay::RemoveOutput(std::uint32_t name) {
  auto it = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->name == name; });
  if (it == outputs_.end()) return;
  // Read before the erase frees the entry; an output already closed had its event in OutputClosed.
  const bool described = (*it)->described && !(*it)->closed;
  DropOutputFromWindows(name);
  if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
  wl_output_destroy((*it)->output);
  outputs_.erase(it);
  HideCursorAgain();
  if (described) Queue(Event{EventKind::MonitorsChanged});
}

// Closed and undescribed outputs are found too; the pointer lasts until RemoveOutput erases the
// entry.
const WaylandOutput* WaylandDisplay::FindOutput(std::uint64_t name) const {
  for (const auto& output : outputs_)
    if (output->name == name) return output.get();
  return nullptr;
}

std::vector<Monitor> WaylandDisplay::Monitors() {
  std::vector<Monitor> monitors;
  for (const auto& output : outputs_)
    if (output->described && !output->closed) monitors.push_back(MonitorOf(*output));
  // Returns before front(), which needs at least one element.
  if (monitors.empty()) return Display::Monitors();
  monitors.front().primary = true;
  return monitors;
}

// The first output's own pixels.
void WaylandDisplay::ScreenSize(int* width, int* height) {
  *width = *height = 0;
  // Takes the same output that Monitors() marks primary; with none the size stays 0 by 0.
  for (const auto& output : outputs_) {
    if (!output->described || output->closed) continue;
    const Monitor m = MonitorOf(*output);
    *width = m.width;
    *height = m.height;
    return;
  }
}

}  // namespace platform
