// A real window on a private Xvfb server, driven by xdotool (XTEST input)
// and read back from the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/window.h"
#include "tests/support/screen.h"
#include "tests/support/xvfb.h"

namespace {

class InputWindow : public OWindow {
 public:
  bool OnInit() override { return true; }
  void OnKeyDown(int key, int) override { keys.push_back(key); }
  void OnChar(signed char ch, int) override { chars.push_back(ch); }
  void OnLeftButtonDown(int x, int y) override { downs.push_back({x, y}); }
  void OnLeftButtonUp(int x, int y) override { ups.push_back({x, y}); }
  std::vector<int> keys, chars;
  std::vector<std::pair<int, int>> downs, ups;
};

// Dispatches whatever arrives during `ms` milliseconds.
void Pump(OWindow& w, int ms) {
  platform::Display& d = platform::DefaultDisplay();
  std::uint32_t end = d.Milliseconds() + ms;
  while (static_cast<std::int32_t>(end - d.Milliseconds()) > 0) {
    bool dispatched;
    int code;
    w.DispatchOnePending(&dispatched, &code);
    if (!dispatched) usleep(2000);
  }
}

TEST(X11Window, ReceivesXTestInputAndShowsItsPixels) {
  XvfbServer server(800, 600);
  ASSERT_TRUE(server.Running()) << "Xvfb did not start";
  setenv("DISPLAY", server.Name().c_str(), 1);
  auto x11 = platform::CreateX11Display();
  ASSERT_TRUE(x11);
  platform::SetDefaultDisplay(std::move(x11));
  {
    InputWindow w;
    w.noCaption = true;
    w.fixedFrame = true;
    ASSERT_TRUE(w.Create("Input test", "OWindow", 300, 200, 1));
    w.MoveTo(100, 50, 300, 200);
    w.Show();
    Pump(w, 300);

    OBitmap b;
    b.Create(300, 200, 0x204060);
    b.fillColor = 0xC08010;
    ORect r{10, 20, 110, 70};
    b.Fill(&r);
    w.DrawBitmap(&b, 0, 0);
    Pump(w, 100);
    PpmImage screen;
    ASSERT_TRUE(ReadScreen(server.Name(), &screen));
    auto at = [&](int x, int y) { return screen.pixels[static_cast<std::size_t>(y) * screen.width + x]; };
    EXPECT_EQ(at(100, 50), 0x204060u);
    EXPECT_EQ(at(110, 70), 0xC08010u);
    EXPECT_EQ(at(209, 119), 0xC08010u);
    EXPECT_EQ(at(210, 119), 0x204060u);
    EXPECT_EQ(at(399, 249), 0x204060u);

    ASSERT_EQ(RunOn(server, "xdotool mousemove --sync 150 90 click 1"), 0);
    ASSERT_EQ(RunOn(server, "xdotool key a Return Escape F1"), 0);
    Pump(w, 400);
    ASSERT_EQ(w.downs.size(), 1u);
    EXPECT_EQ(w.downs[0], std::make_pair(50, 40));
    ASSERT_EQ(w.ups.size(), 1u);
    EXPECT_EQ(w.keys, (std::vector<int>{0x41, 0x0D, 0x1B, 0x70}));
    EXPECT_EQ(w.chars, (std::vector<int>{'a', 13, 27}));
    int cx = -1, cy = -1;
    w.CursorPosition(&cx, &cy);
    EXPECT_EQ(cx, 50);
    EXPECT_EQ(cy, 40);
    int sw, sh;
    w.ScreenSize(&sw, &sh);
    EXPECT_EQ(sw, 800);
    EXPECT_EQ(sh, 600);
  }
  platform::SetDefaultDisplay(nullptr);
}

}  // namespace
