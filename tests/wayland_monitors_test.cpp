// The Wayland backend's monitors, in this process, on a private headless
// sway: a window covering each output at the output's own pixels, read
// back with grim, and outputs that come, turn and go while it runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends.h"
#include "platform/platform.h"
#include "platform/wayland/wayland_scale.h"
#include "tests/support/headless_sway.h"
#include "tests/support/wait.h"

namespace {

using platform::Display;
using platform::Event;
using platform::EventKind;
using platform::Monitor;
using platform::WindowId;

TEST(WaylandScale, PixelsOfALogicalSide) {
  struct Case {
    int logical, scale;
    std::uint32_t scale120;
    int pixels;
  } cases[] = {
      {800, 1, 0, 800},     {800, 2, 0, 1600},    {533, 3, 0, 1599},
      {1067, 2, 180, 1601}, {1280, 1, 150, 1600},  // 1.5 rounds half up; 1.25
      {1, 1, 180, 2},       {640, 2, 120, 640},    // the fractional scale wins over the integer one
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::PixelExtent(c.logical, c.scale, c.scale120), c.pixels)
        << c.logical << " at " << c.scale << " or " << c.scale120 << "/120";
  EXPECT_EQ(platform::Scale120(1600, 800), 240u);
  EXPECT_EQ(platform::Scale120(1920, 1280), 180u);
  EXPECT_EQ(platform::Scale120(1600, 1067), 180u);
  EXPECT_EQ(platform::Scale120(0, 0), 120u);
}

// One-pixel columns of two colours, a pair for each window: at the output's
// own pixels they come back from the output column for column; scaled by
// the compositor they would blur or double.
struct Stripes {
  std::uint32_t even, odd;
  std::vector<std::uint8_t> bgr;
  int width = 0, height = 0;

  Stripes(std::uint32_t evenColour, std::uint32_t oddColour, int w, int h)
      : even(evenColour), odd(oddColour), bgr(static_cast<std::size_t>(w) * h * 3), width(w), height(h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t c = x % 2 ? odd : even;
        std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * w + x) * 3];
        p[0] = c & 0xFF;
        p[1] = (c >> 8) & 0xFF;
        p[2] = (c >> 16) & 0xFF;
      }
  }
  void PresentTo(Display& display, WindowId window) {
    platform::PixelView view;
    view.row0 = bgr.data();
    view.stride = width * 3;
    view.width = width;
    view.height = height;
    display.Present(window, view, 0, 0, width, height, 0, 0);
  }
  // "" when the shot is these stripes, else what differs first.
  std::string Against(const PpmImage& shot) const {
    if (shot.width != width || shot.height != height)
      return "the output shows " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (shot.At(x, y) != (x % 2 ? odd : even)) {
          char text[96];
          std::snprintf(text, sizeof text, "(%d, %d) shows %06x", x, y, shot.At(x, y));
          return text;
        }
    return "";
  }
};

class WaylandMonitors : public ::testing::Test {
 protected:
  // HEADLESS-1 of 640 x 480 and HEADLESS-2, 1600 x 1200 at scale 2.
  void StartTwoOutputs() {
    sway = std::make_unique<HeadlessSway>(640, 480);
    ASSERT_EQ(sway->Failure(), "");
    ASSERT_EQ(sway->AddOutput(1600, 1200), "HEADLESS-2");
    ASSERT_EQ(sway->Run("swaymsg -q output HEADLESS-2 scale 2"), 0);
    Connect();
  }
  void Connect() {
    for (const std::string& variable : sway->Environment()) {
      const std::size_t equals = variable.find('=');
      setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    display = platform::CreateWaylandDisplay();
    ASSERT_TRUE(display) << "no Wayland display";
  }
  void TearDown() override {
    display.reset();
    if (!sway) return;
    for (const std::string& variable : sway->Environment()) unsetenv(variable.substr(0, variable.find('=')).c_str());
  }

  // Takes the events that have come; counts the monitor changes.
  void Drain() {
    Event e;
    while (display->PeekEvent(&e)) {
      if (e.kind == EventKind::MonitorsChanged) {
        EXPECT_EQ(e.window, 0u);
        ++monitorChanges;
      }
      if (e.kind == EventKind::Size) sizes.push_back(e);
    }
  }
  // A window covering the monitor, shown.
  WindowId Cover(const Monitor& m) {
    platform::WindowDesc desc;
    desc.title = "cover";
    const WindowId w = display->CreateWindow(desc);
    display->CoverMonitor(w, m);
    display->ShowCursor(w, false);  // sway draws it into the output
    display->ShowWindow(w);
    return w;
  }
  // Waits until the output shows the stripes (taking events meanwhile).
  std::string WaitShown(const Stripes& stripes, const std::string& output) {
    std::string difference;
    WaitUntil([&] {
      Drain();
      PpmImage shot;
      difference = sway->Screenshot(&shot, output) ? stripes.Against(shot) : "no screenshot";
      return difference.empty();
    });
    return difference;
  }
  Monitor Named(const std::string& name) {
    for (const Monitor& m : display->Monitors())
      if (m.name == name) return m;
    return Monitor{};
  }

  std::unique_ptr<HeadlessSway> host;  // where `sway` runs, when it runs in another
  std::unique_ptr<HeadlessSway> sway;
  std::unique_ptr<Display> display;
  int monitorChanges = 0;
  std::vector<Event> sizes;
};

TEST_F(WaylandMonitors, EachOutputAWindowAtItsOwnPixels) {
  ASSERT_NO_FATAL_FAILURE(StartTwoOutputs());
  const std::vector<Monitor> monitors = display->Monitors();
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0].name, "HEADLESS-1");
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].width, 640);
  EXPECT_EQ(monitors[0].height, 480);
  EXPECT_EQ(monitors[1].name, "HEADLESS-2");
  EXPECT_FALSE(monitors[1].primary);
  EXPECT_EQ(monitors[1].width, 1600) << "the scale-2 output's own pixels";
  EXPECT_EQ(monitors[1].height, 1200);
  EXPECT_EQ(monitors[1].x, 640) << "right of the first, in the layout";
  EXPECT_EQ(monitors[1].y, 0);
  EXPECT_NE(monitors[0].id, monitors[1].id);
  int width, height;
  display->ScreenSize(&width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);

  std::vector<WindowId> windows;
  std::vector<Stripes> stripes;
  const std::uint32_t colours[][2] = {{0x102030, 0xF0E0D0}, {0x806040, 0x2040A0}};
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    windows.push_back(Cover(monitors[i]));
    EXPECT_TRUE(display->IsScreenSaverOverlay(windows[i]));
    display->ClientSize(windows[i], &width, &height);
    EXPECT_EQ(width, monitors[i].width) << monitors[i].name;
    EXPECT_EQ(height, monitors[i].height) << monitors[i].name;
    stripes.emplace_back(colours[i][0], colours[i][1], width, height);
    stripes[i].PresentTo(*display, windows[i]);
  }
  for (std::size_t i = 0; i < monitors.size(); ++i)
    EXPECT_EQ(WaitShown(stripes[i], monitors[i].name), "") << monitors[i].name;
  EXPECT_EQ(monitorChanges, 0);

  // The pointer counts in the window's pixels: on the scale-2 output, a
  // logical point of the layout is two of them.
  const int left = monitors[1].x;
  ASSERT_TRUE(sway->PlacePointer(left + 100, 50));
  int x = -1, y = -1;
  EXPECT_TRUE(WaitUntil([&] {
    Drain();
    return display->PointerInWindow(windows[1], &x, &y) && x == 200 && y == 100;
  })) << x
      << ", " << y << "; in the first window: " << display->PointerInWindow(windows[0], &x, &y) << " " << x << ", "
      << y;
}

TEST_F(WaylandMonitors, OutputsThatComeAndTurnWhileItRuns) {
  ASSERT_NO_FATAL_FAILURE(StartTwoOutputs());
  // Windows on the first two while the third comes and turns.
  for (const Monitor& m : display->Monitors()) Cover(m);

  // One comes: a monitor of its own once sway has described it.
  ASSERT_EQ(sway->AddOutput(320, 240), "HEADLESS-3");
  EXPECT_TRUE(WaitUntil([&] {
    Drain();
    return monitorChanges > 0 && Named("HEADLESS-3").width == 320;
  })) << monitorChanges
      << " changes";
  const Monitor third = Named("HEADLESS-3");
  EXPECT_EQ(third.height, 240);
  const WindowId cover = Cover(third);
  int width, height;
  display->ClientSize(cover, &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);

  // It turns a quarter: a portrait monitor, and its window follows.
  monitorChanges = 0;
  ASSERT_EQ(sway->Run("swaymsg -q output HEADLESS-3 transform 90"), 0);
  EXPECT_TRUE(WaitUntil([&] {
    Drain();
    display->ClientSize(cover, &width, &height);
    return monitorChanges > 0 && width == 240 && height == 320;
  })) << monitorChanges
      << " changes, " << width << " x " << height;
  EXPECT_EQ(Named("HEADLESS-3").width, 240);
  EXPECT_EQ(Named("HEADLESS-3").height, 320);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().window, cover);
  Stripes portrait(0x335577, 0xAA8866, 240, 320);
  portrait.PresentTo(*display, cover);
  EXPECT_EQ(WaitShown(portrait, "HEADLESS-3"), "");

  // Its scale goes to 2: the same pixels, at half the logical size, still
  // shown one to one.
  sizes.clear();
  ASSERT_EQ(sway->Run("swaymsg -q output HEADLESS-3 scale 2"), 0);
  EXPECT_TRUE(WaitUntil([&] {
    Drain();
    return sway->Output("swaymsg -t get_outputs").find("\"scale\": 2.0") != std::string::npos;
  }));
  EXPECT_EQ(WaitShown(portrait, "HEADLESS-3"), "");
  display->ClientSize(cover, &width, &height);
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, 320);
  EXPECT_TRUE(sizes.empty()) << "the window became " << sizes.front().x << " x " << sizes.front().y;
}

// Outputs go with the windows of the host they are in.
TEST_F(WaylandMonitors, AnOutputThatGoesTakesItsWindowsSurfaceAndTheOthersGoOn) {
  host = std::make_unique<HeadlessSway>(1280, 800);
  ASSERT_EQ(host->Failure(), "");
  sway = std::make_unique<HeadlessSway>(640, 480, *host);
  ASSERT_EQ(sway->Failure(), "");
  ASSERT_EQ(sway->AddOutput(320, 240), "WL-2");
  ASSERT_NO_FATAL_FAILURE(Connect());
  const std::vector<Monitor> monitors = display->Monitors();
  ASSERT_EQ(monitors.size(), 2u);
  const WindowId first = Cover(monitors[0]);
  const WindowId second = Cover(monitors[1]);
  Stripes left(0x446688, 0x88AA22, 640, 480), right(0x000000, 0xFFFFFF, 320, 240);
  left.PresentTo(*display, first);
  right.PresentTo(*display, second);
  ASSERT_EQ(WaitShown(right, "WL-2"), "");

  ASSERT_TRUE(sway->RemoveOutput("WL-2"));
  EXPECT_TRUE(WaitUntil([&] {
    Drain();
    return monitorChanges > 0 && display->Monitors().size() == 1;
  })) << monitorChanges
      << " changes";
  EXPECT_EQ(display->Monitors()[0].name, "WL-1");
  // Its window stays, drawing nowhere, until it is destroyed.
  int width, height;
  display->ClientSize(second, &width, &height);
  EXPECT_EQ(width, 320);
  right.PresentTo(*display, second);
  display->DestroyWindow(second);
  Stripes still(0x335577, 0xAA8866, 640, 480);
  still.PresentTo(*display, first);
  EXPECT_EQ(WaitShown(still, "WL-1"), "");
}

}  // namespace
