// The renderer on several monitors: the desk's windows on the headless
// backend with a driven clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/clip_writer.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "renderer/desk.h"
#include "renderer/random.h"
#include "tests/support/compare.h"
#include "tests/support/cycle_folder.h"
#include "tests/support/paths.h"

namespace {

using platform::EventKind;
using platform::HeadlessDisplay;
using platform::Monitor;

constexpr std::uint32_t kPaper = 0xE4D5C2;

Monitor MakeMonitor(std::uint64_t id, int x, int y, int width, int height) {
  Monitor m;
  m.id = id;
  m.x = x, m.y = y, m.width = width, m.height = height;
  m.primary = id == 1;
  m.name = "M" + std::to_string(id);
  return m;
}

// A renderer window that lets the test watch each tick.
class WatchedWindow : public ORendererWindow {
 public:
  using ORendererWindow::ORendererWindow;
  void OnTick(int elapsed) override {
    const bool taking = drawState == DrawState::NextPicture || drawState == DrawState::WaitingForPicture;
    ORendererWindow::OnTick(elapsed);
    ++ticks;
    taken += taking && (drawState == DrawState::Drawing || drawState == DrawState::Erasing);
    if (afterTick) afterTick(*this);
  }
  int ticks = 0;
  int taken = 0;  // pictures prepared
  std::function<void(WatchedWindow&)> afterTick;
};

class DeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = UseFreshHeadlessDisplay(320, 240);
    getcwd(previous, sizeof previous);
  }
  void TearDown() override { chdir(previous); }

  // A desk over the folder's pictures whose windows report each tick.
  std::unique_ptr<ODesk> MakeDesk(const std::string& dir, std::function<void(WatchedWindow&)> afterTick) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
    playlist = std::make_unique<OPlaylist>(dir + "/clp");
    return std::make_unique<ODesk>(playlist.get(), [this, afterTick](ORendererShared* shared) {
      auto window = std::make_unique<WatchedWindow>(shared);
      window->afterTick = afterTick;
      window->fixedSeed = fixedSeed;
      return window;
    });
  }
  // Pixels of the window off the paper: its strokes.
  int Strokes(const ORendererWindow& w) const {
    const std::uint32_t* pixels = display->Framebuffer(w.window);
    int count = 0;
    for (int i = 0; pixels && i < w.width * w.height; ++i) count += pixels[i] != kPaper && pixels[i] != 0xFFFFFF;
    return count;
  }

  HeadlessDisplay* display = nullptr;
  std::unique_ptr<OPlaylist> playlist;
  std::optional<std::uint32_t> fixedSeed;
  char previous[4096] = {};
};

// Two monitors side by side, the second in portrait: a window covers each
// at its own size, each draws its own sketch, and while they draw no two
// show the same picture (three pictures, and as many as the windows). With
// one picture both draw it.
TEST_F(DeskTest, EachMonitorGetsItsOwnWindowAndItsOwnPicture) {
  for (int pictures : {3, 2, 1}) {
    SCOPED_TRACE(std::to_string(pictures) + " pictures");
    SetUp();
    display->SetMonitors({MakeMonitor(1, 0, 0, 320, 240), MakeMonitor(2, 320, 0, 200, 300)}, false);
    display->SetClockStepPerPeek(20);
    ODesk* deskSeen = nullptr;
    int sharedPictures = 0;
    auto desk = MakeDesk(MakeDataFolder("own-" + std::to_string(pictures), pictures), [&](WatchedWindow& w) {
      const auto& windows = deskSeen->RendererWindows();
      const std::string& a = windows[0]->picturePath;
      sharedPictures += !a.empty() && a == windows[1]->picturePath;
      auto taken = [&](int i) { return static_cast<WatchedWindow&>(*windows[i]).taken; };
      if (taken(0) >= 6 && taken(1) >= 6 && Strokes(*windows[0]) > 100 && Strokes(*windows[1]) > 100)
        windows[0]->PostQuit(42);
      if (w.ticks == 50000) w.PostQuit(43);  // never
    });
    deskSeen = desk.get();
    ASSERT_TRUE(desk->Open(*display));
    const auto& windows = desk->RendererWindows();
    ASSERT_EQ(windows.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(display->CoveredMonitor(windows[i]->window), static_cast<std::uint64_t>(i + 1));
      EXPECT_FALSE(display->CursorVisible(windows[i]->window));
    }
    EXPECT_EQ(windows[0]->width, 320);
    EXPECT_EQ(windows[0]->height, 240);
    EXPECT_EQ(windows[1]->width, 200);
    EXPECT_EQ(windows[1]->height, 300);
    EXPECT_EQ(display->WindowRect(windows[1]->window).left, 320);
    EXPECT_EQ(desk->Run(), 42);
    if (pictures > 1) {
      EXPECT_EQ(sharedPictures, 0);
    }
    for (const auto& w : windows) {
      EXPECT_GT(Strokes(*w), 100);
      EXPECT_TRUE(display->CursorVisible(w->window));  // both ended
    }
  }
}

// Any input on any monitor ends every window, with the renderer's codes.
TEST_F(DeskTest, InputOnAnyMonitorEndsThemAll) {
  const std::string dir = MakeDataFolder("input", 2);
  struct Case {
    EventKind kind;
    int window;  // 0 or 1
    int code;
  };
  const Case cases[] = {{EventKind::KeyDown, 1, 0},   {EventKind::LeftDown, 0, 0},  {EventKind::RightUp, 1, 0},
                        {EventKind::Char, 1, 0},      {EventKind::Destroyed, 1, 0}, {EventKind::Close, 0, 0},
                        {EventKind::MouseMove, 1, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    SetUp();
    display->SetMonitors({MakeMonitor(1, 0, 0, 320, 240), MakeMonitor(2, 320, 0, 320, 240)}, false);
    display->SetClockStepPerPeek(20);
    auto desk = MakeDesk(dir, [](WatchedWindow& w) {
      if (w.ticks == 400) w.PostQuit(42);
    });
    ASSERT_TRUE(desk->Open(*display));
    display->InjectAt(1500, platform::Event{c.kind, desk->RendererWindows()[c.window]->window, 5, 5, 0x41, 'a'});
    EXPECT_EQ(desk->Run(), c.code);
  }
}

// With one monitor the desk is the renderer's one window: the same pixels
// tick for tick as a window made alone, and the same exit code.
TEST_F(DeskTest, OneMonitorDrawsWhatTheWindowAloneDraws) {
  const std::string dir = MakeDataFolder("alone", 2);
  fixedSeed = 77;
  const int kTicks = 900;
  std::vector<std::uint32_t> alone;
  {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    display->SetClockStepPerPeek(20);
    OPlaylist list(dir + "/clp");
    WatchedWindow w(&list);
    w.fixedSeed = fixedSeed;
    w.afterTick = [&](WatchedWindow& self) {
      if (self.ticks == kTicks) self.PostQuit(42);
    };
    w.noCaption = w.fixedFrame = true;
    ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    w.SetTickInterval(1);
    w.Show();
    EXPECT_EQ(w.Run(), 42);
    alone.assign(display->Framebuffer(w.window), display->Framebuffer(w.window) + 320 * 240);
  }
  SetUp();
  display->SetClockStepPerPeek(20);
  auto desk = MakeDesk(dir, [&](WatchedWindow& self) {
    if (self.ticks == kTicks) self.PostQuit(42);
  });
  ASSERT_TRUE(desk->Open(*display));
  ASSERT_EQ(desk->RendererWindows().size(), 1u);
  EXPECT_EQ(desk->Run(), 42);
  const ORendererWindow& w = *desk->RendererWindows()[0];
  ASSERT_EQ(w.width, 320);
  const std::vector<std::uint32_t> onDesk(display->Framebuffer(w.window), display->Framebuffer(w.window) + 320 * 240);
  EXPECT_GT(Strokes(w), 100);
  EXPECT_TRUE(onDesk == alone);
}

// Monitors come, go and change while the windows draw: the gone one's
// window is destroyed, the new one gets a window that draws, and the one
// whose size changed draws on a canvas of its new size.
TEST_F(DeskTest, WindowsFollowTheMonitorsAsTheyChange) {
  display->SetMonitors({MakeMonitor(1, 0, 0, 320, 240), MakeMonitor(2, 320, 0, 320, 240)}, false);
  display->SetClockStepPerPeek(20);
  ODesk* deskSeen = nullptr;
  platform::WindowId gone = 0;
  int changedAtTick = 0;
  auto desk = MakeDesk(MakeDataFolder("change", 3), [&](WatchedWindow& w) {
    if (!changedAtTick && w.ticks == 300) {
      changedAtTick = w.ticks;
      gone = deskSeen->RendererWindows()[1]->window;
      display->SetMonitors({MakeMonitor(1, 0, 0, 400, 200), MakeMonitor(3, 400, 0, 180, 260)}, true);
    }
    // Once the windows after the change have both drawn, or never.
    const auto& windows = deskSeen->RendererWindows();
    if (changedAtTick && windows.size() == 2 && windows[1]->monitor->id == 3 && windows[0]->canvas.Width() == 400 &&
        Strokes(*windows[0]) > 100 && Strokes(*windows[1]) > 100)
      w.PostQuit(42);
    if (w.ticks == 50000) w.PostQuit(43);
  });
  deskSeen = desk.get();
  ASSERT_TRUE(desk->Open(*display));
  EXPECT_EQ(desk->Run(), 42);
  EXPECT_FALSE(display->Exists(gone));
  const auto& windows = desk->RendererWindows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0]->monitor->id, 1u);
  EXPECT_EQ(windows[1]->monitor->id, 3u);
  EXPECT_EQ(display->CoveredMonitor(windows[1]->window), 3u);
  const int sizes[2][2] = {{400, 200}, {180, 260}};
  for (int i = 0; i < 2; ++i) {
    const ORendererWindow& w = *windows[i];
    EXPECT_EQ(w.width, sizes[i][0]);
    EXPECT_EQ(w.height, sizes[i][1]);
    EXPECT_EQ(w.canvas.Width(), sizes[i][0]);
    EXPECT_EQ(w.canvas.Height(), sizes[i][1]);
    EXPECT_GT(Strokes(w), 100) << "window " << i;
  }
}

// A host window over two monitors (a daemon's, say) gets a child window on
// each monitor's part of it, each drawing; the host keeps the input.
TEST_F(DeskTest, AHostOverTwoMonitorsGetsAWindowOnEachPart) {
  display->SetMonitors({MakeMonitor(1, 0, 0, 320, 240), MakeMonitor(2, 320, 0, 200, 300)}, false);
  display->SetClockStepPerPeek(20);
  platform::WindowDesc desc;
  desc.width = 420;  // from the middle of the first monitor into the second
  desc.height = 240;
  const platform::WindowId host = display->CreateWindow(desc);
  display->MoveWindow(host, 160, 0, 420, 240);
  ODesk* deskSeen = nullptr;
  auto desk = MakeDesk(MakeDataFolder("host", 2), [&](WatchedWindow& w) {
    const auto& windows = deskSeen->RendererWindows();
    if (Strokes(*windows[0]) > 100 && Strokes(*windows[1]) > 100) w.PostQuit(42);
    if (w.ticks == 50000) w.PostQuit(43);  // never
  });
  deskSeen = desk.get();
  ASSERT_TRUE(desk->Open(*display, host));
  const auto& windows = desk->RendererWindows();
  ASSERT_EQ(windows.size(), 2u);
  const platform::Rect parts[2] = {{0, 0, 160, 240}, {160, 0, 360, 240}};
  for (int i = 0; i < 2; ++i) {
    const platform::Rect r = display->WindowRect(windows[i]->window);
    EXPECT_NE(windows[i]->window, host);
    EXPECT_EQ(r.left, parts[i].left);
    EXPECT_EQ(r.right, parts[i].right);
    EXPECT_EQ(r.bottom, parts[i].bottom);
    EXPECT_FALSE(windows[i]->takesInput);
    EXPECT_EQ(windows[i]->parent, host);
  }
  EXPECT_EQ(desk->Run(), 42);
  // Within one monitor the host itself is drawn into.
  SetUp();
  display->SetMonitors({MakeMonitor(1, 0, 0, 320, 240), MakeMonitor(2, 320, 0, 200, 300)}, false);
  const platform::WindowId small = display->CreateWindow(desc);
  display->MoveWindow(small, 330, 10, 100, 80);
  auto one = MakeDesk(MakeDataFolder("host-small", 2), nullptr);
  ASSERT_TRUE(one->Open(*display, small));
  ASSERT_EQ(one->RendererWindows().size(), 1u);
  EXPECT_EQ(one->RendererWindows()[0]->window, small);
}

// Seeds: the same clock, process and window give the same seed; any one of
// them different gives another.
TEST(DeskSeeds, TheClockTheProcessAndTheWindowEachChangeTheSeed) {
  const std::uint32_t base = MixedSeed(123456, 4000, 1);
  EXPECT_EQ(MixedSeed(123456, 4000, 1), base);
  std::set<std::uint32_t> seeds{base};
  for (std::uint32_t seed : {MixedSeed(123457, 4000, 1), MixedSeed(123456, 4001, 1), MixedSeed(123456, 4000, 2),
                             MixedSeed(123456, 4000, 0x2000001), MixedSeed(0, 0, 0)})
    seeds.insert(seed);
  EXPECT_EQ(seeds.size(), 6u);
}

}  // namespace
