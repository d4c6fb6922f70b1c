// The headless sway the Wayland tests run on: what they rely on of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/headless_sway.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_test_programs.h"

namespace {

// Runs a small window under a headless sway and checks screenshots, keyboard focus, key delivery,
// a second output, pointer input and cleanup. The window reports through a log file, which the
// test polls together with screenshots, since both change some time after the process starts.
int PixelsOf(const PpmImage& shot, std::uint32_t colour) {
  int count = 0;
  for (std::uint32_t p : shot.pixels) count += p == colour;
  return count;
}

TEST(HeadlessSway, ShowsAWindowGivesItTheFirstKeyAddsOutputsAndLeavesNothing) {
  std::string folder;
  {
    HeadlessSway sway(320, 200);
    ASSERT_EQ(sway.Failure(), "");
    // Kept outside the block, so the path can still be checked once sway is destroyed.
    folder = sway.Folder();
    struct stat about;
    ASSERT_EQ(stat(folder.c_str(), &about), 0);
    EXPECT_EQ(about.st_mode & 0777, 0700u);
    EXPECT_NE(about.st_uid, 0u) << "sway runs as an ordinary user";

    const std::string log = folder + "/window.log";
    // Declared after sway, so it is destroyed first, while the compositor still exists.
    ChildProcess window({BinPath("plain_window")}, folder, sway.Environment(), log);
    PpmImage shot;
    // The whole output but the cursor.
    EXPECT_TRUE(WaitUntil([&] {
      // Over 95 per cent of 320 x 200 means more than 60800 of 64000 pixels.
      return sway.Screenshot(&shot) && shot.width == 320 && shot.height == 200 &&
             PixelsOf(shot, kPlainWindowColor) > 320 * 200 * 95 / 100;
    })) << FileBytes(log);
    ASSERT_TRUE(WaitUntil([&] { return FileBytes(log).find("focus\n") != std::string::npos; })) << FileBytes(log);
    // The first key typed reaches the window.
    ASSERT_TRUE(sway.PressKey("a"));
    EXPECT_TRUE(WaitUntil([&] { return FileBytes(log).find("key ") != std::string::npos; })) << FileBytes(log);

    const std::string second = sway.AddOutput(160, 100);
    ASSERT_EQ(second, "HEADLESS-2");
    EXPECT_TRUE(sway.Screenshot(&shot, second));
    EXPECT_EQ(shot.width, 160);
    EXPECT_EQ(shot.height, 100);
    EXPECT_TRUE(sway.MovePointer(3, 0));
    EXPECT_TRUE(sway.Click());
  }
  // A failing stat shows that the folder went with sway.
  struct stat about;
  EXPECT_NE(stat(folder.c_str(), &about), 0) << folder << " is left";
}

}  // namespace
