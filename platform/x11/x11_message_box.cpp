// The X11 backend: a small modal message box.
#include "platform/x11/x11_backend.h"
#include "platform/font.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform {

// A small modal box with the text and an OK button; the text also goes to
// stderr, where it is all a user without a display sees.
void X11Display::MessageBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  FontSpec wanted;
  wanted.pixelHeight = 15;
  std::unique_ptr<Font> font = Font::Open(wanted);
  if (!font) return;
  int tw, th;
  font->Measure(text.c_str(), static_cast<int>(text.size()), &tw, &th);
  int width = std::max(240, tw + 40), height = 110;
  const MonitorRect primary = PrimaryMonitor();
  WindowDesc desc;
  desc.title = caption;
  desc.className = "MessageBox";
  desc.width = width;
  desc.height = height;
  desc.sizingBorder = false;
  desc.background = 0xF0F0F0;
  WindowId box = CreateWindow(desc);
  if (!box) return;
  XMoveWindow(d_, static_cast<Window>(box), primary.x + (primary.width - width) / 2,
              primary.y + (primary.height - height) / 2);
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 3, 0xF0);
  PixelView view{pixels.data(), width * 3, width, height};
  font->Draw(text.c_str(), static_cast<int>(text.size()), 0x000000, 0xF0F0F0, view, 20, 24);
  const int bx = (width - 80) / 2, by = 64, bw = 80, bh = 28;
  for (int y = by; y < by + bh; ++y)
    for (int x = bx; x < bx + bw; ++x) {
      bool edge = y == by || y == by + bh - 1 || x == bx || x == bx + bw - 1;
      std::uint8_t v = edge ? 0x70 : 0xE0;
      std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = p[1] = p[2] = v;
    }
  int ow, oh;
  font->Measure("OK", 2, &ow, &oh);
  font->Draw("OK", 2, 0x000000, 0xE0E0E0, view, bx + (bw - ow) / 2, by + (bh - oh) / 2);
  ShowWindow(box);
  for (bool done = false; !done;) {
    if (!EventsWaiting(&quietLook_)) {
      // A termination signal ends the box as it ends the program's loop;
      // the quit stays posted for that loop.
      WaitOnConnection(-1);
      DrainWakePipe();
      if (queue_.QuitPending()) break;
      continue;
    }
    XEvent xe;
    XNextEvent(d_, &xe);
    if (xe.xany.window != static_cast<Window>(box)) {
      // Other windows' events wait until the box is gone.
      Event e;
      if (Translate(xe, &e)) queue_.Push(e);
      continue;
    }
    switch (xe.type) {
      case Expose: Present(box, view, 0, 0, width, height, 0, 0); break;
      case KeyPress: done = true; break;
      case ButtonRelease:
        done = xe.xbutton.x >= bx && xe.xbutton.x < bx + bw && xe.xbutton.y >= by && xe.xbutton.y < by + bh;
        break;
      case ClientMessage: done = true; break;
      default: break;
    }
  }
  DestroyWindow(box);
}

}  // namespace platform
