// A real window on a private Xvfb server, driven by xdotool (XTEST input)
// and read back from the screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "framework/window.h"
#include "platform/backends.h"
#include "platform/x11/x11_monitors.h"
#include "tests/support/clipboard_owner.h"
#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace {

// Shows real windows on private Xvfb servers, sends them input with xdotool, and compares what
// arrives and what the screen shows with expected values. InputWindow only records its events, so
// a test pumps the event queue until enough have come and then checks the lists exactly. The
// window tests share the process-wide default display: ShowOnXvfb or the test sets it, the window
// lives in an inner block, and the display is dropped only after that block has destroyed the
// window. The signal tests use a display of their own and put the default signal actions back,
// while the monitor tests are plain tables that need no server.
class InputWindow : public OWindow {
 public:
  bool OnInit() override { return true; }
  void OnKeyDown(int key, int) override { keys.push_back(key); }
  // The character comes as a signed char, so a byte above 0x7F is stored as a negative number:
  // 0xE9 would be kept as -23.
  void OnChar(signed char ch, int) override { chars.push_back(ch); }
  void OnLeftButtonDown(int px, int py) override { downs.push_back({px, py}); }
  void OnLeftButtonUp(int px, int py) override { ups.push_back({px, py}); }
  std::vector<int> keys, chars;
  std::vector<std::pair<int, int>> downs, ups;
};

// Dispatches events until `done` holds; false when it still does not after
// a generous deadline.
bool PumpUntil(OWindow& w, const std::function<bool()>& done, int ms = 20000) {
  // Each attempt drains the pending events, asking `done` before every dispatch, then asks once
  // more. `done` therefore runs many times and has to bear repetition; several tests redraw the
  // window or read the screen inside it.
  return WaitUntil(
      [&] {
        // Starts true so that the first pass tries a dispatch; the loop ends as soon as a dispatch
        // reports that it handled nothing.
        bool dispatched = true;
        int code;
        while (!done() && dispatched) w.DispatchOnePending(&dispatched, &code);
        return done();
      },
      ms);
}

// Makes `server`'s X11 display the default one and shows `w` there, a
// caption-less 300 x 200 window at (x, y); false when any step fails.
bool ShowOnXvfb(const XvfbServer& server, InputWindow& w, const char* title, int x, int y) {
  if (!server.Running()) return false;
  // Must come before the display is created, which is given no server name. The xdotool and
  // xwininfo commands get the name separately.
  setenv("DISPLAY", server.Name().c_str(), 1);
  auto x11 = platform::CreateX11Display();
  if (!x11) return false;
  // The default display takes ownership here, so `x11` is empty afterwards. Each caller hands back
  // nullptr at its end.
  platform::SetDefaultDisplay(std::move(x11));
  w.noCaption = true;
  w.fixedFrame = true;
  if (!w.Create(title, "OWindow", 300, 200, 1)) return false;
  w.MoveTo(x, y, 300, 200);
  w.Show();
  // Showing a window is not enough to draw on it or click it at once: xwininfo has to report it as
  // mapped. It finds the window by its title, and while there is no such window the output lacks
  // the word and the wait goes on.
  return PumpUntil(w, [&] {
    return CaptureOutput("DISPLAY=" + server.Name() + " xwininfo -name '" + title + "'").find("IsViewable") !=
           std::string::npos;
  });
}

// Window and screen coordinates differ by the window's position, (100, 50), throughout this test.
TEST(X11Window, ReceivesXTestInputAndShowsItsPixels) {
  XvfbServer server(800, 600);
  {
    InputWindow w;
    ASSERT_TRUE(ShowOnXvfb(server, w, "Input test", 100, 50)) << "no window of ours shown on Xvfb";

    OBitmap b;
    b.Create(300, 200, 0x204060);
    b.fillColor = 0xC08010;
    // Right and bottom are exclusive. On the screen the rectangle covers x 110 to 209 and y 70 to
    // 119, so (209, 119) is its last pixel and (210, 119) already shows the background.
    ORect r{10, 20, 110, 70};
    b.Fill(&r);
    PpmImage screen;
    // Draws again on each attempt, until both the last pixel of the rectangle and the last pixel
    // of the window, (100 + 299, 50 + 199), have their colours.
    ASSERT_TRUE(PumpUntil(w, [&] {
      w.DrawBitmap(&b, 0, 0);
      return ReadScreen(server.Name(), &screen) && screen.At(209, 119) == 0xC08010u && screen.At(399, 249) == 0x204060u;
    }));
    EXPECT_EQ(screen.At(100, 50), 0x204060u);
    EXPECT_EQ(screen.At(110, 70), 0xC08010u);
    EXPECT_EQ(screen.At(209, 119), 0xC08010u);
    EXPECT_EQ(screen.At(210, 119), 0x204060u);
    EXPECT_EQ(screen.At(399, 249), 0x204060u);

    ASSERT_EQ(RunOn(server, "xdotool mousemove --sync 150 90 click 1"), 0);
    ASSERT_EQ(RunOn(server, "xdotool key a Return Escape F1"), 0);
    // Waits for at least the expected numbers; the exact comparisons below then catch a surplus
    // event that came along. Four keys make only three characters, because F1 has none.
    EXPECT_TRUE(PumpUntil(w, [&] { return w.ups.size() >= 1 && w.keys.size() >= 4 && w.chars.size() >= 3; }));
    ASSERT_EQ(w.downs.size(), 1u);
    // The click at (150, 90) on the screen, less the window's origin (100, 50).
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

// Presents only some rectangles of a changed canvas, and compares every pixel of the window with a
// model of what it should show.
TEST(X11Window, PresentedRectanglesShowTheirPixelsAndTheRestStays) {
  XvfbServer server(400, 300);
  {
    InputWindow w;
    ASSERT_TRUE(ShowOnXvfb(server, w, "Rectangles test", 40, 30)) << "no window of ours shown on Xvfb";
    // Every pixel of the canvas differs from one round to the next, so that
    // a pixel shown outside the rectangles is seen.
    OBitmap canvas;
    canvas.Create(300, 200, 0);
    auto paint = [&](int round) {
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
          // Three bytes a pixel. From one round to the next they grow by 50, 90 and 30 modulo 256,
          // so pixel (0, 0) goes from 0, 0, 0 to 50, 90, 30.
          std::uint8_t* p = canvas.Row(y) + 3 * x;
          p[0] = static_cast<std::uint8_t>(x * 7 + round * 50);
          p[1] = static_cast<std::uint8_t>(y * 5 + round * 90);
          p[2] = static_cast<std::uint8_t>((x ^ y) + round * 30);
        }
    };
    // The expected window, row by row. After the first full drawing only pixels inside presented
    // rectangles are updated, so the others keep the colours of an earlier round.
    std::vector<std::uint32_t> shown(300 * 200);
    PpmImage screen;
    // The first window pixel that differs from `shown`, or "".
    auto difference = [&]() -> std::string {
      if (!ReadScreen(server.Name(), &screen)) return "the screen could not be read";
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
          // 40 and 30 are the position the window was shown at; the row length is that of the
          // screen, not of the window.
          const std::uint32_t got = screen.pixels[static_cast<std::size_t>(y + 30) * screen.width + x + 40];
          if (got != shown[static_cast<std::size_t>(y) * 300 + x])
            return "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + std::to_string(got) +
                   " instead of " + std::to_string(shown[static_cast<std::size_t>(y) * 300 + x]);
        }
      return "";
    };
    paint(0);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        shown[static_cast<std::size_t>(y) * 300 + x] = static_cast<std::uint32_t>(canvas.PixelAt(x, y));
    ASSERT_TRUE(PumpUntil(w, [&] {
      w.DrawBitmap(&canvas, 0, 0);
      return difference().empty();
    })) << difference();

    // Overlapping, touching, a pixel alone, a few pixels apart, past the
    // window's edges, and scattered ones.
    std::vector<ORect> rects = {{50, 50, 80, 80},     {70, 60, 100, 90},  {120, 10, 130, 20}, {130, 10, 140, 20},
                                {200, 5, 201, 6},     {150, 40, 160, 48}, {163, 40, 170, 48}, {-5, -5, 10, 10},
                                {290, 190, 320, 230}, {0, 100, 300, 101}};
    // A fixed seed gives the same rectangles on every run. The numbers come from the upper bits,
    // since the low bits of such a generator repeat after short periods.
    unsigned seed = 12345;
    auto next = [&](int below) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<unsigned>(below));
    };
    // Round 1 presents the ten rectangles above and 40 drawn ones; the list is cleared at the end,
    // so round 2 has 40 new ones alone.
    for (int round = 1; round <= 2; ++round) {
      for (int i = 0; i < 40; ++i) {
        const int x = next(300), y = next(200);
        // Sides of 1 to 24 pixels. A rectangle starting at x = 299 may reach 323, so drawn ones
        // cross the right and bottom edges too. Braces evaluate from left to right, which keeps
        // the sequence of numbers fixed.
        rects.push_back(ORect{x, y, x + 1 + next(24), y + 1 + next(24)});
      }
      paint(round);
      // The model clips to the window: {-5, -5, 10, 10} changes only x and y from 0 to 9.
      for (const ORect& r : rects)
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, 200); ++y)
          for (int x = std::max(r.left, 0); x < std::min(r.right, 300); ++x)
            shown[static_cast<std::size_t>(y) * 300 + x] = static_cast<std::uint32_t>(canvas.PixelAt(x, y));
      // Presented once, outside the wait, so that one call has to bring all the rectangles to the
      // screen.
      w.DrawBitmapRects(&canvas, 0, 0, rects.data(), static_cast<int>(rects.size()));
      std::string last;
      // Keeps the last difference for the message, which then tells what the final attempt saw.
      EXPECT_TRUE(PumpUntil(w, [&] { return (last = difference()).empty(); })) << "round " << round << ": " << last;
      rects.clear();
    }
  }
  platform::SetDefaultDisplay(nullptr);
}

// A window larger than what a present goes through at once (a megabyte):
// rectangles spread over all its rows fill the staging image several times
// in one present, and still only their pixels change.
TEST(X11Window, ManyRectanglesOverALargeWindowShowTheirPixelsAndTheRestStays) {
  XvfbServer server(1100, 700);
  {
    InputWindow w;
    ASSERT_TRUE(ShowOnXvfb(server, w, "Large rectangles test", 0, 0)) << "no window of ours shown on Xvfb";
    const int width = 1000, height = 600;
    // ShowOnXvfb makes the window 300 x 200; this enlarges it before the first drawing.
    w.MoveTo(0, 0, width, height);
    OBitmap canvas;
    canvas.Create(width, height, 0);
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(width) * height);
    // Repaints the whole canvas but copies into `shown` only what lies in `rects`, clipped to the
    // window.
    auto paint = [&](int round, const std::vector<ORect>& rects) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          std::uint8_t* p = canvas.Row(y) + 3 * x;
          p[0] = static_cast<std::uint8_t>(x * 3 + round * 70);
          p[1] = static_cast<std::uint8_t>(y * 11 + round * 40);
          p[2] = static_cast<std::uint8_t>((x + y) ^ (round * 99));
        }
      for (const ORect& r : rects)
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y)
          for (int x = std::max(r.left, 0); x < std::min(r.right, width); ++x)
            shown[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(canvas.PixelAt(x, y));
    };
    PpmImage screen;
    auto difference = [&]() -> std::string {
      if (!ReadScreen(server.Name(), &screen)) return "the screen could not be read";
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          // The window sits at (0, 0), so no offset is needed, but the rows still differ in
          // length: 1100 pixels on the screen, 1000 in `shown`.
          const std::uint32_t got = screen.pixels[static_cast<std::size_t>(y) * screen.width + x];
          if (got != shown[static_cast<std::size_t>(y) * width + x])
            return "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " + std::to_string(got);
        }
      return "";
    };
    // One rectangle over the whole window makes the model complete before the partial presents.
    paint(0, {ORect{0, 0, width, height}});
    ASSERT_TRUE(PumpUntil(w, [&] {
      w.DrawBitmap(&canvas, 0, 0);
      return difference().empty();
    })) << difference();
    unsigned seed = 777;
    auto next = [&](int below) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<unsigned>(below));
    };
    for (int round = 1; round <= 2; ++round) {
      std::vector<ORect> rects;
      for (int i = 0; i < 600; ++i) {
        const int x = next(width), y = next(height);
        rects.push_back(ORect{x, y, x + 1 + next(16), y + 1 + next(40)});
      }
      paint(round, rects);
      w.DrawBitmapRects(&canvas, 0, 0, rects.data(), static_cast<int>(rects.size()));
      std::string last;
      EXPECT_TRUE(PumpUntil(w, [&] { return (last = difference()).empty(); })) << "round " << round << ": " << last;
    }
  }
  platform::SetDefaultDisplay(nullptr);
}

TEST(X11Window, MessageBoxEndsOnATerminationSignal) {
  XvfbServer server(640, 480);
  ASSERT_TRUE(server.Running()) << "Xvfb did not start";
  setenv("DISPLAY", server.Name().c_str(), 1);
  auto display = platform::CreateX11Display();
  ASSERT_TRUE(display);
  display->QuitOnTerminateSignal();
  auto boxShown = [&] {
    return CaptureOutput("DISPLAY=" + server.Name() + " xwininfo -root -tree").find("MessageBox") != std::string::npos;
  };
  // Once the box is up, SIGTERM. A box still up long after is closed with
  // its OK button, so that a failing box cannot hang the test.
  bool clickedOk = false;
  // A second thread is needed because MessageBox holds this one until the box ends.
  std::thread signaller([&] {
    WaitUntil(boxShown);
    kill(getpid(), SIGTERM);
    WaitUntil([&] { return !boxShown(); });
    if (boxShown()) {
      clickedOk = true;
      RunOn(server, "xdotool mousemove 320 263 click 1 >/dev/null 2>&1");
    }
  });
  display->MessageBox("Waiting", "Error");
  // Joining first makes it safe to read `clickedOk`, which the other thread writes.
  signaller.join();
  // Signal actions belong to the process and would otherwise last into the tests that follow.
  for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
  EXPECT_FALSE(clickedOk) << "the box waited for its OK button";
  platform::Event e;
  ASSERT_TRUE(display->PeekEvent(&e));
  EXPECT_EQ(e.kind, platform::EventKind::Quit) << "the quit stays for the program's loop";
}

// A signal may come between any two steps of the program, one of which may
// be about to read errno: the handlers keep it, even when their write fails
// (here the wake pipe went with its display).
TEST(X11Window, SignalHandlersKeepErrno) {
  XvfbServer server(320, 240);
  ASSERT_TRUE(server.Running()) << "Xvfb did not start";
  setenv("DISPLAY", server.Name().c_str(), 1);
  auto display = platform::CreateX11Display();
  ASSERT_TRUE(display);
  display->QuitOnTerminateSignal();
  display->WakeOnChildEnd();
  // The handlers stay installed after their display is gone.
  display.reset();
  for (int s : {SIGTERM, SIGCHLD}) {
    // A value that a failed write to a closed pipe would replace, so a handler that does not
    // restore errno is noticed. raise returns only after the handler has run.
    errno = ENOTTY;
    raise(s);
    EXPECT_EQ(errno, ENOTTY) << strsignal(s);
  }
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) signal(s, SIG_DFL);
}

TEST(X11Window, PastesFromAnOwnerThatOffersOnlyLatin1) {
  XvfbServer server(320, 240);
  ASSERT_TRUE(server.Running()) << "Xvfb did not start";
  setenv("DISPLAY", server.Name().c_str(), 1);
  // Started once DISPLAY names this server, and before our own display connects. The result is a
  // process id, used below to end it.
  const int owner = StartLatin1ClipboardOwner("caf\xE9 au lait");
  ASSERT_GT(owner, 0);
  auto x11 = platform::CreateX11Display();
  ASSERT_TRUE(x11);
  platform::SetDefaultDisplay(std::move(x11));
  {
    InputWindow w;
    ASSERT_TRUE(w.Create("Paste test", "OWindow", 100, 100, 1));
    // Zeroed and one byte longer than the length passed, so 63 bytes of text still leave a
    // terminator.
    char buffer[64] = {};
    w.ClipboardText(buffer, 63);
    EXPECT_STREQ(buffer, "caf\xE9 au lait");
  }
  platform::SetDefaultDisplay(nullptr);
  kill(owner, SIGKILL);
  // Collects the killed child, so that no zombie stays behind.
  waitpid(owner, nullptr, 0);
}

TEST(X11Monitors, ThePrimaryIsTheMarkedOneOnTheScreenElseTheFirstElseTheScreen) {
  using platform::MonitorRect;
  struct Case {
    const char* what;
    std::vector<MonitorRect> monitors;
    MonitorRect expected;
  };
  // All on a 1600 x 600 screen. The clipped one spans x 1200 to 2000 and y -100 to 500, which
  // leaves 400 x 500 at (1200, 0). A monitor at x = 1600 starts just past the last column, so its
  // mark does not count.
  const std::vector<Case> cases = {
      {"marked", {{0, 0, 800, 600, false}, {800, 0, 800, 600, true}}, {800, 0, 800, 600}},
      {"none marked", {{800, 0, 800, 600, false}, {0, 0, 800, 600, false}}, {800, 0, 800, 600}},
      {"clipped to the screen", {{1200, -100, 800, 600, true}}, {1200, 0, 400, 500}},
      {"marked but off the screen", {{0, 0, 800, 600, false}, {1600, 0, 800, 600, true}}, {0, 0, 800, 600}},
      {"none", {}, {0, 0, 1600, 600}},
      {"empty", {{100, 100, 0, 0, true}}, {0, 0, 1600, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MonitorRect m = platform::ChoosePrimaryMonitor(c.monitors, 1600, 600);
    EXPECT_EQ(m.x, c.expected.x);
    EXPECT_EQ(m.y, c.expected.y);
    EXPECT_EQ(m.width, c.expected.width);
    EXPECT_EQ(m.height, c.expected.height);
  }
}

// Each monitor once, the primary first: an output's own monitor beside
// monitors declared on its parts, and a second monitor at the same place
// (a mirror), are left out.
TEST(X11Monitors, EachMonitorOnceThePrimaryFirst) {
  using platform::MonitorRect;
  struct Case {
    const char* what;
    std::vector<MonitorRect> monitors;
    std::vector<std::uint64_t> ids;  // as listed
  };
  // The last number of each monitor is its id. Monitor 5 is dropped although it is marked, since 6
  // and 7 lie within it; of two mirrors the first listed stays. With no monitors the list still
  // has one entry, with id 1.
  const std::vector<Case> cases = {
      {"side by side, the second primary", {{0, 0, 800, 600, false, 7}, {800, 0, 800, 600, true, 8}}, {8, 7}},
      {"the output's own holds the declared ones",
       {{0, 0, 1600, 600, true, 5}, {0, 0, 800, 600, false, 6}, {800, 0, 800, 600, false, 7}},
       {6, 7}},
      {"a mirror", {{0, 0, 800, 600, false, 3}, {0, 0, 800, 600, true, 4}}, {3}},
      {"one off the screen", {{0, 0, 800, 600, false, 3}, {2000, 0, 800, 600, false, 4}}, {3}},
      {"none", {}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint64_t> ids;
    const std::vector<MonitorRect> listed = platform::ScreenMonitors(c.monitors, 1600, 600);
    for (const MonitorRect& m : listed) ids.push_back(m.id);
    EXPECT_EQ(ids, c.ids);
    // Holds even where the marked monitor was left out: 6 and 3 come in unmarked and are listed as
    // primary.
    EXPECT_TRUE(listed.front().primary);
  }
}

}  // namespace
