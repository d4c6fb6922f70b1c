/*
 * Drives OWindow on a headless display, with no real screen or input. Each test installs a fresh
 * display and then creates a RecordingWindow, whose overrides log the calls they get. Where the
 * message loop matters, events are injected first and wait until Run delivers them; Run returns
 * once a tick posts a quit or the window is closed. The drawing and clipboard tests need no loop
 * and look at the display or the buffer straight after the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/window.h"
#include "platform/headless/headless_display.h"
#include "tests/support/compare.h"

namespace {

using platform::Event;
using platform::EventKind;
using platform::HeadlessDisplay;

HeadlessDisplay* FreshDisplay() { return UseFreshHeadlessDisplay(1024, 768); }

// Records what the shell calls.
class RecordingWindow : public OWindow {
 public:
  bool OnInit() override { return initResult; }
  void OnDestroy() override { destroyed++; }
  void OnTick(int elapsed) override {
    ticks.push_back(elapsed);
    // The equality makes the quit go out on one tick only. Its code 7 tells this way out of Run
    // from a close, which gives 0.
    if (static_cast<int>(ticks.size()) == quitAfterTicks) PostQuit(7);
  }
  void OnKeyDown(int key, int modifiers) override {
    keys.push_back(key);
    mods.push_back(modifiers);
  }
  void OnChar(signed char ch, int) override { chars.push_back(ch); }
  // Packs both coordinates into one number, unambiguous while py is from 0 to 9999.
  void OnLeftButtonDown(int px, int py) override { clicks.push_back(px * 10000 + py); }
  bool initResult = true;
  int destroyed = 0;
  int quitAfterTicks = 3;
  std::vector<int> ticks, keys, mods, chars, clicks;
};

// The timer's period is the interval set before Create (100 ms without one);
// a tick reaches OnTick only once the interval set last has passed since
// the one before, counted from Run.
TEST(Window, TimerTicksOnlyWhenIntervalPassed) {
  struct Case {
    const char* name;
    int beforeCreate, afterCreate;  // 0: not set
    int quitAfterTicks;
    std::vector<int> ticks;
  };
  // In the second case timer messages come at 250, 500, 750 and 1000 ms. At 250 fewer than 400 ms
  // have passed, so the first tick is at 500; 750 is again too early, and 1000 gives the second
  // 500.
  const Case cases[] = {
      {"interval below the period: every timer message", 0, 1, 3, {100, 100, 100}},
      {"interval above the period: those 400 ms apart", 250, 400, 2, {500, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDisplay();
    RecordingWindow w;
    if (c.beforeCreate) w.SetTickInterval(c.beforeCreate);
    ASSERT_TRUE(w.Create("t", "OWindow", 200, 100, 1));
    // The timer already has its period from Create, so this changes only the least time between
    // ticks.
    w.SetTickInterval(c.afterCreate);
    w.quitAfterTicks = c.quitAfterTicks;
    EXPECT_EQ(w.Run(), 7);
    EXPECT_EQ(w.ticks, c.ticks);
    EXPECT_EQ(w.destroyed, 1);
  }
}

TEST(Window, InputArrivesAsVirtualKeysAndClientCoordinates) {
  HeadlessDisplay* d = FreshDisplay();
  RecordingWindow w;
  ASSERT_TRUE(w.Create("t", "OWindow", 200, 100, 1));
  platform::WindowId id = w.window;
  Event key{EventKind::KeyDown, id};
  key.key = 0x41;
  d->Inject(key);
  Event ch{EventKind::Char, id};
  ch.ch = 0xE9;  // a Latin-1 byte arrives as a signed char
  d->Inject(ch);
  d->Inject(Event{EventKind::LeftDown, id, 12, 34});
  // Set after the key was injected and still seen by OnKeyDown, because the modifiers are read
  // when Run delivers the key.
  d->SetModifiers(platform::kControl);
  w.Run();
  ASSERT_EQ(w.keys.size(), 1u);
  EXPECT_EQ(w.keys[0], 0x41);
  EXPECT_EQ(w.mods[0], platform::kControl);
  EXPECT_EQ(w.chars[0], static_cast<signed char>(0xE9));
  EXPECT_EQ(w.clicks[0], 12 * 10000 + 34);
}

TEST(Window, FailedInitDestroysAndReturnsFalse) {
  FreshDisplay();
  RecordingWindow w;
  // Must precede Create, which calls OnInit itself.
  w.initResult = false;
  EXPECT_FALSE(w.Create("t", "OWindow", 200, 100, 1));
  EXPECT_EQ(w.destroyed, 1);
}

TEST(Window, ZeroWidthGivesDefaultSizeForBoth) {
  FreshDisplay();
  RecordingWindow w;
  ASSERT_TRUE(w.Create("t", "OWindow", 0, 300, 1));
  EXPECT_EQ(w.width, 640);
  EXPECT_EQ(w.height, 480);
}

TEST(Window, CloseDestroysTheWindowAndQuitsWithZero) {
  HeadlessDisplay* d = FreshDisplay();
  RecordingWindow w;
  ASSERT_TRUE(w.Create("t", "OWindow", 200, 100, 1));
  d->Inject(Event{EventKind::Close, w.window});
  // Puts the tick quit out of the way, so that the close is what ends Run.
  w.quitAfterTicks = 100;
  EXPECT_EQ(w.Run(), 0);
  EXPECT_FALSE(d->Exists(w.window));
  EXPECT_EQ(w.destroyed, 1);
}

TEST(Window, DrawBitmapCopiesRectanglesToTheWindow) {
  HeadlessDisplay* d = FreshDisplay();
  RecordingWindow w;
  ASSERT_TRUE(w.Create("t", "OWindow", 50, 50, 1));
  OBitmap b;
  b.Create(10, 10, 0x000000);
  b.fillColor = 0x112233;
  ORect inner{2, 3, 6, 8};
  b.Fill(&inner);
  // A reversed rect copies its absolute size from (left, top).
  ORect reversed{2, 3, -2, -2};
  // The size is |-2 - 2| = 4 by |-2 - 3| = 5, and the source offset is kept: the copy covers (22,
  // 23) to (25, 27) in the window.
  w.DrawBitmap(&b, 20, 20, &reversed);
  EXPECT_EQ(d->Pixel(w.window, 22, 23), 0x112233u);
  EXPECT_EQ(d->Pixel(w.window, 25, 27), 0x112233u);
  EXPECT_EQ(d->Pixel(w.window, 26, 23), 0xFFFFFFu);  // beyond the 4-pixel width
  w.DrawBitmap(&b, 0, 0);
  EXPECT_EQ(d->Pixel(w.window, 0, 0), 0x000000u);
  EXPECT_EQ(d->Pixel(w.window, 2, 3), 0x112233u);
  w.DrawBitmap(nullptr, 0, 0);
  // The two real draws present once each; the null bitmap adds none.
  EXPECT_EQ(d->PresentCount(w.window), 2);
}

TEST(Window, ClipboardTextCopiesAtMostCount) {
  HeadlessDisplay* d = FreshDisplay();
  RecordingWindow w;
  ASSERT_TRUE(w.Create("t", "OWindow", 50, 50, 1));
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  w.ClipboardText(buffer, 5);  // nothing on the clipboard: unchanged
  EXPECT_EQ(buffer[0], 'x');
  d->SetClipboard("abcdefgh");
  w.ClipboardText(buffer, 5);
  // Five characters and a terminator are written, so the buffer needs count + 1 bytes. The 'x'
  // filling would show a missing terminator.
  EXPECT_STREQ(buffer, "abcde");
}

}  // namespace
