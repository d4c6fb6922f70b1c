// Preview mode: the picture stretched over a child of the given window.
#include "loader/loader.h"

namespace {

void Paint(Loader& loader) {
  platform::Display& d = *loader.display;
  int width, height;
  d.ClientSize(loader.window, &width, &height);
  if (width <= 0 || height <= 0) return;
  std::vector<std::uint8_t> pixels = Stretch(loader.picture, width, height);
  d.Present(loader.window, platform::PixelView{pixels.data(), width * 3, width, height}, 0, 0, width, height, 0, 0);
}

}  // namespace

void PreviewMode(Loader& loader) {
  platform::Display& d = *loader.display;
  // No parent, or one that does not exist: nothing to paint into.
  const platform::WindowId parent = loader.command.window ? d.AttachWindow(loader.command.window) : 0;
  if (!parent) return;
  int width, height;
  d.ClientSize(parent, &width, &height);
  platform::WindowDesc desc = LoaderWindow(loader, width, height);
  desc.parent = parent;
  desc.takesInput = false;  // a disabled window: the host keeps its clicks
  loader.window = d.CreateWindow(desc);
  if (!loader.window) return;
  d.ShowWindow(loader.window);
  for (;;) {
    platform::Event event;
    if (!d.PeekEvent(&event)) {
      d.WaitEvent();
      continue;
    }
    if (event.kind == platform::EventKind::Quit) break;
    if (event.kind == platform::EventKind::Destroyed) break;  // our window, or the parent it lived in
    if (event.kind == platform::EventKind::Paint && event.window == loader.window) Paint(loader);
    if (event.kind == platform::EventKind::Size && event.window == parent) {
      d.MoveWindow(loader.window, 0, 0, event.x, event.y);
      Paint(loader);
    }
  }
  loader.window = 0;
}
