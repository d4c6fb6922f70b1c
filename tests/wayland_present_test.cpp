// The renderer's window on the Wayland backend, in this process, on a
// private headless sway: what it presents tick by tick, read back from the
// output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends.h"
#include "platform/headless/headless_display.h"
#include "platform/platform.h"
#include "renderer/main_window.h"
#include "renderer/playlist.h"
#include "renderer/random.h"
#include "tests/support/cycle_folder.h"
#include "tests/support/headless_sway.h"
#include "tests/support/paths.h"
#include "tests/support/wait.h"

namespace {

constexpr int kWidth = 400, kHeight = 240;
constexpr std::uint32_t kSeed = 7;

// The pixels a tick changed: (index, new 0xRRGGBB colour).
struct TickChanges {
  DrawState state = DrawState::Drawing;  // drawState before the tick
  std::vector<std::pair<int, std::uint32_t>> pixels;
};

// The first pixel where the output differs from `expected`, or "".
std::string Difference(const HeadlessSway& sway, const std::vector<std::uint32_t>& expected) {
  PpmImage shot;
  if (!sway.Screenshot(&shot)) return "no screenshot";
  if (shot.width != kWidth || shot.height != kHeight)
    return "the output is " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (shot.pixels[i] != expected[i]) {
      char text[128];
      std::snprintf(text, sizeof text, "(%zu, %zu) shows %06x where a full repaint shows %06x", i % kWidth, i / kWidth,
                    shot.pixels[i], expected[i]);
      return text;
    }
  return "";
}

// The cycle with full repaints on the headless backend, which shows every
// present at once: the first picture, and each tick's changes to it.
void RecordFullRepaints(const std::string& dir, std::vector<std::uint32_t>* first, std::vector<TickChanges>* ticks) {
  auto owned = std::make_unique<platform::HeadlessDisplay>(kWidth, kHeight);
  platform::HeadlessDisplay* display = owned.get();
  platform::SetDefaultDisplay(std::move(owned));
  OPlaylist playlist(dir + "/clp");
  ORendererWindow full(&playlist);
  full.incremental = false;
  ASSERT_TRUE(full.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  RandomSeed(kSeed);
  platform::Event pending;
  while (display->PeekEvent(&pending)) {
  }
  const std::uint32_t* pixels = display->Framebuffer(full.window);
  first->assign(pixels, pixels + kWidth * kHeight);
  std::vector<std::uint32_t> shown = *first;
  std::vector<DrawState> states;
  while (Runs(states) != CycleRound()) {
    ASSERT_LT(states.size(), 20000u) << "the cycle did not come round";
    TickChanges tick;
    tick.state = full.drawState;
    states.push_back(tick.state);
    full.OnTick(100);
    pixels = display->Framebuffer(full.window);
    for (int i = 0; i < kWidth * kHeight; ++i)
      if (pixels[i] != shown[i]) tick.pixels.push_back({i, shown[i] = pixels[i]});
    ticks->push_back(std::move(tick));
  }
}

// The cycle drawn presenting only what changed, on Wayland, against the
// same cycle drawn with full repaints: after every tick the output shows
// the same pixels. Intro, a first picture, the eraser, the fade, the second
// picture and the start of the next. A tick that finds the next picture not
// read yet (the Wayland display's clock is real) changes nothing.
TEST(PresentingOnWayland, WhatChangedShowsWhatFullRepaintsShow) {
  HeadlessSway sway(kWidth, kHeight);
  ASSERT_EQ(sway.Failure(), "");
  const std::string dir = ScratchDir() + "/wayland-cycle";
  ASSERT_TRUE(MakeCycleFolder(dir));
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);

  std::vector<std::uint32_t> expected;
  std::vector<TickChanges> ticks;
  ASSERT_NO_FATAL_FAILURE(RecordFullRepaints(dir, &expected, &ticks));

  for (const std::string& variable : sway.Environment()) {
    const std::size_t equals = variable.find('=');
    setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
  }
  auto wayland = platform::CreateWaylandDisplay();
  ASSERT_TRUE(wayland) << "no Wayland display";
  platform::SetDefaultDisplay(std::move(wayland));
  {
    platform::Display& display = platform::DefaultDisplay();
    OPlaylist playlist(dir + "/clp");
    ORendererWindow changed(&playlist);
    ASSERT_TRUE(changed.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    ASSERT_EQ(changed.width, kWidth);
    ASSERT_EQ(changed.height, kHeight);
    changed.Show();
    RandomSeed(kSeed);
    std::string difference;
    // Each comparison waits for the compositor to show the last present,
    // taking the window's events (buffers given back, frames done) meanwhile.
    auto shows = [&] {
      platform::Event pending;
      while (display.PeekEvent(&pending)) {
      }
      return (difference = Difference(sway, expected)).empty();
    };
    ASSERT_TRUE(WaitUntil(shows)) << "at the start: " << difference;
    int waits = 0;
    for (std::size_t next = 0; next < ticks.size();) {
      const DrawState state = changed.drawState;
      changed.OnTick(100);
      if (state == DrawState::WaitingForPicture) {
        ASSERT_LT(++waits, 5000) << "the next picture was never read";
      } else {
        ASSERT_EQ(state, ticks[next].state) << "tick " << next;
        for (const auto& [index, colour] : ticks[next].pixels) expected[static_cast<std::size_t>(index)] = colour;
        ++next;
      }
      ASSERT_TRUE(WaitUntil(shows, 10000))
          << "tick " << next << " in state " << static_cast<int>(state) << ": " << difference;
    }
  }
  platform::SetDefaultDisplay(nullptr);
  EXPECT_EQ(chdir(previous), 0);
}

}  // namespace
