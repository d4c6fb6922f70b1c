// The screen saver on KDE Plasma's compositor: the renderer and the idle
// daemon under a private headless KWin, over a plain window of another
// program, input through KWin's fake input. KWin gives no screenshot to a
// client: what covers the output is read from what the compositor told
// the renderer (libwayland's log), and the keyboard from the window's.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/headless_kwin.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_log.h"

namespace {

const std::string kData = VELLORIA_DATA_DIR;
constexpr int kWidth = 800, kHeight = 600;
constexpr int kSpace = 57;  // KEY_SPACE

class VelloriaOnKwin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kwin = std::make_unique<HeadlessKwin>(kWidth, kHeight, 1, "1", LockScreenToo()); }
  // KDE's lock screen, once locked, stays (no unlock without a password):
  // its test has a compositor of its own.
  static bool LockScreenToo() {
    const std::string suite = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
    return suite == "VelloriaUnderKdesLock";
  }
  static void TearDownTestSuite() { kwin.reset(); }
  void SetUp() override {
    ASSERT_EQ(kwin->Failure(), "");
    log = kwin->Folder() + "/renderer.log";
    windowLog = kwin->Folder() + "/window.log";
    window = std::make_unique<ChildProcess>(std::vector<std::string>{BinPath("plain_window")}, kwin->Folder(),
                                            kwin->Environment(), windowLog);
    ASSERT_TRUE(WaitUntil([&] { return LastFocusLine() == "focus"; })) << FileBytes(windowLog);
  }
  void TearDown() override {
    window.reset();
    EXPECT_TRUE(WaitUntil([&] { return Renderers().empty(); }, 10000));
  }

  // The renderer's environment: its Wayland traffic into the log.
  std::vector<std::string> Environment() {
    std::vector<std::string> environment = kwin->Environment();
    environment.push_back("WAYLAND_DEBUG=client");
    environment.push_back("VELLORIA_PLATFORM=");
    environment.push_back("PATH=" + std::string(VELLORIA_BIN_DIR) + ":/usr/bin:/bin");
    return environment;
  }
  std::vector<int> Renderers() { return ProcessesOfRuntime(BinPath("velloria"), kwin->Folder()); }
  std::string LastFocusLine() {
    const std::string said = FileBytes(windowLog);
    const std::size_t at = said.rfind("focus\n");
    if (at == std::string::npos) return "";
    return at >= 2 && said.compare(at - 2, 2, "un") == 0 ? "unfocus" : "focus";
  }
  // The output covered by one overlay surface of ours at its size, drawn,
  // and the window's keyboard taken.
  bool Covered() {
    const std::vector<CoveringSurface> covering = CoveringSurfaces(FileBytes(log));
    return covering.size() == 1 && covering[0].width == kWidth && covering[0].height == kHeight &&
           covering[0].outputWidth == kWidth && covering[0].buffers > 0 && LastFocusLine() == "unfocus" &&
           FileBytes(log).find("get_layer_surface(") != std::string::npos;
  }

  static std::unique_ptr<HeadlessKwin> kwin;
  std::unique_ptr<ChildProcess> window;
  std::string log, windowLog;
};

std::unique_ptr<HeadlessKwin> VelloriaOnKwin::kwin;

TEST_F(VelloriaOnKwin, CoversTheWindowOnTheOutputAndAKeyGivesItBack) {
  ChildProcess p({BinPath("velloria")}, kData, Environment(), log);
  EXPECT_TRUE(WaitUntil([&] { return Covered(); }, 30000)) << FileBytes(windowLog);
  ASSERT_TRUE(kwin->PressKey(kSpace));
  EXPECT_EQ(p.Wait(5000), 0);
  EXPECT_TRUE(WaitUntil([&] { return LastFocusLine() == "focus"; })) << FileBytes(windowLog);
}

TEST_F(VelloriaOnKwin, TheIdleDaemonStartsItAndAKeyAClickOrAMoveEndsIt) {
  // swayidle speaks KWin's ext-idle-notify; the README's line, idle 2 s.
  ChildProcess idle({"/usr/bin/swayidle", "-w", "timeout", "2", "velloria"}, kData, Environment(), log);
  for (const char* input : {"key", "click", "move"}) {
    ASSERT_TRUE(WaitUntil([&] { return !Renderers().empty() && Covered(); }, 30000)) << input;
    const std::string what = input;
    ASSERT_TRUE(what == "key" ? kwin->PressKey(kSpace) : what == "click" ? kwin->Click() : kwin->MovePointer(5, 0));
    EXPECT_TRUE(WaitUntil([&] { return Renderers().empty(); }, 5000)) << input;
    EXPECT_TRUE(WaitUntil([&] { return LastFocusLine() == "focus"; })) << input;
  }
  idle.Signal(SIGTERM);
  EXPECT_NE(idle.Wait(5000), -1);
}

// Two outputs of 1600 x 1200 logical pixels at scale 1.5, 2400 x 1800 of
// their own: KWin offers fractional scales and the viewporter, and each
// output is covered by buffers of its own pixels from the first, shown at
// its logical size.
TEST(VelloriaOnKwinScaled, EachOutputCoveredAtItsOwnPixelsThroughItsFractionalScale) {
  constexpr int kLogicalWidth = 1600, kLogicalHeight = 1200, kOwnWidth = 2400, kOwnHeight = 1800;
  HeadlessKwin kwin(kLogicalWidth, kLogicalHeight, 2, "1.5");
  ASSERT_EQ(kwin.Failure(), "");
  const std::string log = kwin.Folder() + "/renderer.log";
  std::vector<std::string> environment = kwin.Environment();
  environment.push_back("WAYLAND_DEBUG=client");
  environment.push_back("VELLORIA_PLATFORM=");
  ChildProcess p({BinPath("velloria")}, kData, environment, log);
  std::vector<CoveringSurface> covering;
  auto text = [&] {
    std::string t;
    for (const CoveringSurface& c : covering)
      t += "output " + std::to_string(c.output) + ": " + std::to_string(c.width) + "x" + std::to_string(c.height) +
           ", " + std::to_string(c.buffers) + " buffers, the last " + std::to_string(c.bufferWidth) + "x" +
           std::to_string(c.bufferHeight) + "; ";
    return t.empty() ? std::string("nothing covers an output") : t;
  };
  EXPECT_TRUE(WaitUntil(
      [&] {
        covering = CoveringSurfaces(FileBytes(log));
        if (covering.size() != 2 || covering[0].output == covering[1].output) return false;
        for (const CoveringSurface& c : covering)
          if (c.width != kLogicalWidth || c.height != kLogicalHeight || c.buffers < 2 || c.bufferWidth != kOwnWidth ||
              c.bufferHeight != kOwnHeight)
            return false;
        return true;
      },
      30000))
      << text();
  const std::string said = FileBytes(log);
  EXPECT_NE(said.find("set_destination(1600, 1200)"), std::string::npos) << "no viewport";
  EXPECT_EQ(said.find(", 1600, 1200, 6400, "), std::string::npos) << "a buffer at the logical size";
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(5000), 0);
}

// KDE's lock screen takes the keyboard from the renderer's cover: the
// renderer ends, so that the lock is seen and nothing waits behind it.
class VelloriaUnderKdesLock : public VelloriaOnKwin {};

TEST_F(VelloriaUnderKdesLock, TheLockEndsTheSaver) {
  ChildProcess p({BinPath("velloria")}, kData, Environment(), log);
  ASSERT_TRUE(WaitUntil([&] { return Covered(); }, 30000)) << FileBytes(windowLog);
  ASSERT_TRUE(kwin->LockScreen());
  EXPECT_EQ(p.Wait(5000), 0);
  EXPECT_TRUE(kwin->Locked());
}

}  // namespace
