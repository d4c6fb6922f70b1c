// The least a full-screen window that presents on every tick can cost: the
// renderer's window shell and tick, each tick putting one 8 x 8 square of a
// window-sized picture (the smallest present the renderer makes), nothing
// else. With --no-present the ticks only wake. Run by cost.sh --floor, which
// weighs it as it weighs the renderer: what it costs is what every tick of
// the renderer pays before drawing anything. Ends on SIGTERM.
//
//   tick_floor [--no-present]
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/window.h"
#include "platform/platform.h"

namespace {

class OFloorWindow : public OWindow {
 public:
  bool present = true;

  bool OnInit() override {
    int screenWidth, screenHeight;
    ScreenSize(&screenWidth, &screenHeight);
    MoveTo(0, 0, screenWidth, screenHeight);
    display->SetFullScreen(window);
    pixels.assign(static_cast<std::size_t>(screenWidth) * screenHeight, 0);
    for (int i = 0; i < 256; ++i) palette[i] = 0x010101u * static_cast<std::uint32_t>(i);
    view.row0 = pixels.data();
    view.stride = view.width = screenWidth;
    view.height = screenHeight;
    view.palette = palette;
    // The whole window once, as the renderer shows its first frame: from
    // then on the window's image and the server's copy of it are in place.
    const ORect all{0, 0, screenWidth, screenHeight};
    DrawPixelsRects(view, 0, 0, &all, 1);
    return true;
  }

  void OnTick(int) override {
    if (!present) return;
    // A different square each tick, as strokes land all over the sketch.
    ++ticks;
    const int left = static_cast<int>(ticks * 97 % static_cast<unsigned>(view.width / 8)) * 8;
    const int top = static_cast<int>(ticks * 53 % static_cast<unsigned>(view.height / 8)) * 8;
    pixels[static_cast<std::size_t>(top) * view.width + left] = static_cast<std::uint8_t>(ticks);
    const ORect square{left, top, left + 8, top + 8};
    DrawPixelsRects(view, 0, 0, &square, 1);
  }

 private:
  std::vector<std::uint8_t> pixels;
  std::uint32_t palette[256];
  platform::PixelView view;
  unsigned ticks = 0;
};

}  // namespace

int main(int argc, char** argv) {
  OFloorWindow window;
  if (argc == 2 && !std::strcmp(argv[1], "--no-present")) {
    window.present = false;
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: tick_floor [--no-present]\n");
    return 2;
  }
  platform::DefaultDisplay().QuitOnTerminateSignal();
  window.noCaption = true;
  window.fixedFrame = true;
  if (!window.Create("tick floor", "OWindow", 800, 600, 1)) return 1;
  window.SetTickInterval(1);
  window.Show();
  return window.Run();
}
