// The real renderer program on a private headless sway, with a plain window
// of another program under it, input from a virtual keyboard and pointer,
// and the outputs read back with grim.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "renderer/pencil_colors.h"
#include "tests/support/file_bytes.h"
#include "tests/support/headless_sway.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_test_programs.h"

namespace {

const std::string kData = VELLORIA_DATA_DIR;
constexpr int kWidth = 800, kHeight = 600;
// Where the pointer rests before the renderer starts: over paper, clear of
// every sketch and of the intro.
constexpr int kPointerX = 24, kPointerY = 24;
// How long the renderer may take to end once told to: generous, as the
// machines that run the tests are shared; it is how it ends that is tested.
constexpr int kEndMs = 10000;

int OffPaper(std::uint32_t p) { return ChannelDistance(p, kPaperColor); }

// What a screenshot of an output shows.
struct Look {
  bool paperCorners = false;      // the renderer's paper at all four corners
  int strokes = 0;                // pixels clearly off the paper
  int window = 0;                 // pixels of the plain window's colour
  bool pointerSpotPaper = false;  // paper where the pointer rests: no cursor drawn there
};

// The plain window over the whole output, but for the cursor.
bool WindowFills(const Look& look) { return look.window >= kWidth * kHeight * 99 / 100; }

Look LookAt(const PpmImage& shot) {
  Look look;
  if (shot.pixels.empty()) return look;
  const int w = shot.width, h = shot.height;
  look.paperCorners = OffPaper(shot.At(0, 0)) <= 8 && OffPaper(shot.At(w - 1, 0)) <= 8 &&
                      OffPaper(shot.At(0, h - 1)) <= 8 && OffPaper(shot.At(w - 1, h - 1)) <= 8;
  for (std::uint32_t p : shot.pixels) {
    look.strokes += OffPaper(p) > 50;
    look.window += ChannelDistance(p, kPlainWindowColor) <= 24;
  }
  look.pointerSpotPaper = w > kPointerX + 32 && h > kPointerY + 32;
  for (int y = kPointerY - 8; look.pointerSpotPaper && y < kPointerY + 32; ++y)
    for (int x = kPointerX - 8; x < kPointerX + 32; ++x)
      if (OffPaper(shot.At(x, y)) > 8) {
        look.pointerSpotPaper = false;
        break;
      }
  return look;
}

// The renderers (with their picture readers) started by this compositor's
// clients.
std::vector<int> RenderersOf(const HeadlessSway& sway) {
  return ProcessesOfRuntime(BinPath("velloria"), sway.Folder());
}

class VelloriaOnSway : public ::testing::Test {
 protected:
  void SetUp() override {
    sway = std::make_unique<HeadlessSway>(kWidth, kHeight);
    ASSERT_EQ(sway->Failure(), "");
    windowLog = sway->Folder() + "/window.log";
    errors = sway->Folder() + "/velloria.err";
  }

  // The plain window shown over the whole output, with the keyboard.
  std::unique_ptr<ChildProcess> ShowWindow() {
    auto window = std::make_unique<ChildProcess>(std::vector<std::string>{BinPath("plain_window")}, sway->Folder(),
                                                 sway->Environment(), windowLog);
    PpmImage shot;
    EXPECT_TRUE(WaitUntil([&] {
      return LastFocusLine() == "focus" && sway->Screenshot(&shot) && WindowFills(LookAt(shot));
    })) << "the window did not show; it said: "
        << FileBytes(windowLog);
    return window;
  }
  // "focus" or "unfocus": what the plain window last said of the keyboard.
  std::string LastFocusLine() {
    const std::string said = FileBytes(windowLog);
    const std::size_t at = said.rfind("focus\n");
    if (at == std::string::npos) return "";
    return at >= 2 && said.compare(at - 2, 2, "un") == 0 ? "unfocus" : "focus";
  }
  ChildProcess StartRenderer(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{BinPath("velloria")};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<std::string> environment = sway->Environment();
    environment.push_back("VELLORIA_PLATFORM=");
    return ChildProcess(argv, kData, environment, errors);
  }
  // Waits until the renderer covers the output: paper at the corners, none
  // of the window, and `more` holding too where one is given.
  bool WaitCovered(
      const std::function<bool(const Look&)>& more = [](const Look&) { return true; },
      const std::string& output = "HEADLESS-1") {
    return WaitUntil(
        [&] {
          PpmImage& shot = lastShot;
          if (!sway->Screenshot(&shot, output)) return false;
          last = LookAt(shot);
          return last.paperCorners && last.window == 0 && (!more || more(last));
        },
        60000);
  }
  std::string Said() { return FileBytes(errors); }
  // The lock screen (swaylock) in its colour over the whole output.
  static constexpr std::uint32_t kLockColor = 0x3050A0;
  static constexpr const char* kLockColorText = "3050A0";
  std::string LockLog() { return sway->Folder() + "/swaylock.log"; }
  bool LockShows() {
    PpmImage shot;
    if (!sway->Screenshot(&shot)) return false;
    int locked = 0;
    for (std::uint32_t pixel : shot.pixels) locked += ChannelDistance(pixel, kLockColor) <= 8;
    return locked >= kWidth * kHeight * 95 / 100;
  }
  std::vector<int> Locks() { return ProcessesOfRuntime("/usr/bin/swaylock", sway->Folder()); }
  // Ends the lock (and its password checker) as a right password does: the
  // window shows again, and no saver.
  void Unlock() {
    EXPECT_FALSE(Locks().empty());
    for (int pid : Locks()) kill(pid, SIGUSR1);
    EXPECT_TRUE(WaitUntil([&] { return Locks().empty(); })) << FileBytes(LockLog());
    PpmImage shot;
    EXPECT_TRUE(WaitUntil([&] { return sway->Screenshot(&shot) && WindowFills(LookAt(shot)); }));
    EXPECT_TRUE(RenderersOf(*sway).empty());
  }
  void TearDown() override {
    for (int pid : Locks()) kill(pid, SIGKILL);
  }
  // The first output changes twice from now: the renderer has gone round its
  // loop since, taking what lay on its connection (input sent before).
  bool ScreenChangesTwice(const std::string& output = "HEADLESS-1") {
    for (int change = 0; change < 2; ++change) {
      PpmImage before, now;
      if (!sway->Screenshot(&before, output) ||
          !WaitUntil([&] { return sway->Screenshot(&now, output) && now.pixels != before.pixels; }, 60000))
        return false;
    }
    return true;
  }

  // The renderer on a sway that runs in the first one, whose outputs can go.
  void RunInHost() {
    host = std::move(sway);
    sway = std::make_unique<HeadlessSway>(kWidth, kHeight, *host);
    ASSERT_EQ(sway->Failure(), "");
  }

  std::unique_ptr<HeadlessSway> host;  // where `sway` runs, for RunInHost
  std::unique_ptr<HeadlessSway> sway;
  std::string windowLog, errors;
  Look last;
  PpmImage lastShot;  // WaitCovered's last screenshot
};

// Of the pixels clearly off the paper in either, the share (in percent) off
// the paper in one only; `b` is taken at every `step`-th pixel.
int StrokesApart(const PpmImage& a, const PpmImage& b, int step) {
  int either = 0, one = 0;
  for (int y = 0; y < a.height && y * step < b.height; ++y)
    for (int x = 0; x < a.width && x * step < b.width; ++x) {
      const bool inA = OffPaper(a.At(x, y)) > 50, inB = OffPaper(b.At(x * step, y * step)) > 50;
      either += inA || inB;
      one += inA != inB;
    }
  return either ? one * 100 / either : 0;
}

TEST_F(VelloriaOnSway, CoversTheWindowOnTheWholeOutputAndAKeyGivesItBack) {
  auto window = ShowWindow();
  ChildProcess p = StartRenderer();
  int early = 0;
  ASSERT_TRUE(WaitCovered([&](const Look& l) { return (early = l.strokes) > 0; }))
      << "corners " << last.paperCorners << ", " << last.window << " pixels of the window; " << Said();
  // The sketch grows from one look to the next. Not measured against the
  // first look alone: a slow screenshot can find a picture nearly drawn,
  // and the next ones, drawn after the eraser, may never have as many.
  int previous = early;
  EXPECT_TRUE(WaitCovered([&](const Look& l) {
    const bool grew = l.strokes > previous && l.strokes > 500;
    previous = l.strokes;
    return grew;
  })) << early
      << " at first, then " << last.strokes << " stroke pixels, " << last.window << " of the window";
  EXPECT_EQ(LastFocusLine(), "unfocus") << "the renderer takes the keyboard";

  ASSERT_TRUE(sway->PressKey("space"));
  EXPECT_EQ(p.Wait(kEndMs), 0) << Said();
  EXPECT_TRUE(WaitUntil([&] { return LastFocusLine() == "focus"; })) << FileBytes(windowLog);
  // Keys reach the window again, and it shows again.
  const std::size_t before = FileBytes(windowLog).size();
  ASSERT_TRUE(sway->PressKey("a"));
  EXPECT_TRUE(WaitUntil([&] { return FileBytes(windowLog).find("key ", before) != std::string::npos; }))
      << FileBytes(windowLog);
  PpmImage shot;
  EXPECT_TRUE(WaitUntil([&] { return sway->Screenshot(&shot) && WindowFills(LookAt(shot)); }));
}

TEST_F(VelloriaOnSway, PointerMovesOfTwoPixelsLeaveItAndAThirdPixelEndsIt) {
  auto window = ShowWindow();
  ASSERT_TRUE(sway->PlacePointer(kPointerX, kPointerY));
  ChildProcess p = StartRenderer();
  // The cursor gone from its spot: the renderer has the pointer (and knows
  // where it is) before it moves.
  ASSERT_TRUE(WaitCovered([](const Look& l) { return l.pointerSpotPaper && l.strokes > 0; }))
      << "corners " << last.paperCorners << ", spot " << last.pointerSpotPaper << "; " << Said();

  ASSERT_TRUE(sway->MovePointer(2, 2));
  EXPECT_TRUE(ScreenChangesTwice()) << "the screen stood still";
  EXPECT_TRUE(p.Running()) << "a move of 2 pixels each way ended it: " << Said();

  ASSERT_TRUE(sway->MovePointer(1, 0));  // 3 pixels right of where it was
  EXPECT_EQ(p.Wait(kEndMs), 0) << Said();
}

// Two outputs of the same logical size, the second at scale 2: a sketch on
// each, at its own pixels, of its own; then one on an output that comes,
// and a portrait one when it turns.
TEST_F(VelloriaOnSway, ASketchOnEveryOutputAtItsOwnPixelsAndOnOneAddedWhileItRuns) {
  const std::string second = sway->AddOutput(2 * kWidth, 2 * kHeight);
  ASSERT_EQ(second, "HEADLESS-2");
  ASSERT_EQ(sway->Run("swaymsg -q output " + second + " scale 2"), 0);
  auto window = ShowWindow();
  ChildProcess p = StartRenderer();
  ASSERT_TRUE(WaitCovered([](const Look& l) { return l.strokes > 2000; })) << Said();
  const PpmImage first = lastShot;
  EXPECT_TRUE(WaitCovered([](const Look& l) { return l.strokes > 8000; }, second))
      << "corners " << last.paperCorners << ", " << last.window << " of the window, " << last.strokes
      << " stroke pixels; " << Said();
  EXPECT_EQ(lastShot.width, 2 * kWidth);
  EXPECT_EQ(lastShot.height, 2 * kHeight);
  EXPECT_GT(StrokesApart(first, lastShot, 2), 30) << "the two outputs draw alike";

  // It comes, and turns a quarter: a portrait sketch.
  const std::string third = sway->AddOutput(320, 240);
  ASSERT_EQ(third, "HEADLESS-3");
  EXPECT_TRUE(WaitCovered([](const Look& l) { return l.strokes > 0; }, third))
      << "corners " << last.paperCorners << ", " << last.strokes << " stroke pixels";
  ASSERT_EQ(sway->Run("swaymsg -q output " + third + " transform 90"), 0);
  EXPECT_TRUE(WaitCovered([&](const Look& l) { return lastShot.width == 240 && l.strokes > 0; }, third))
      << lastShot.width << " x " << lastShot.height << ", corners " << last.paperCorners << ", " << last.strokes
      << " stroke pixels";
  EXPECT_EQ(RenderersOf(*sway).size(), 2u) << "one renderer and its picture reader";

  ASSERT_TRUE(sway->PressKey("space"));
  EXPECT_EQ(p.Wait(kEndMs), 0) << Said();
}

// An output that goes takes its sketch with it; the others go on.
TEST_F(VelloriaOnSway, AnOutputThatGoesIsLetGoAndTheOthersGoOn) {
  ASSERT_NO_FATAL_FAILURE(RunInHost());
  const std::string second = sway->AddOutput(640, 480);
  ASSERT_EQ(second, "WL-2");
  ChildProcess p = StartRenderer();
  ASSERT_TRUE(WaitCovered([](const Look& l) { return l.strokes > 0; }, "WL-1")) << Said();
  ASSERT_TRUE(WaitCovered([](const Look& l) { return l.strokes > 0; }, second)) << Said();

  ASSERT_TRUE(sway->RemoveOutput(second));
  EXPECT_TRUE(WaitUntil([&] { return sway->Output("swaymsg -t get_outputs").find(second) == std::string::npos; }));
  EXPECT_TRUE(ScreenChangesTwice("WL-1")) << "the first output stood still";
  EXPECT_TRUE(p.Running()) << Said();
  ASSERT_TRUE(sway->PressKey("space"));
  EXPECT_EQ(p.Wait(kEndMs), 0) << Said();
}

TEST_F(VelloriaOnSway, TheIdleDaemonStartsItAndAKeyEndsIt) {
  auto window = ShowWindow();
  // As the README's line has it, with the built programs first on the path.
  std::vector<std::string> environment = sway->Environment();
  environment.push_back("PATH=" + std::string(VELLORIA_BIN_DIR) + ":/usr/bin:/bin");
  environment.push_back("VELLORIA_PLATFORM=");
  ChildProcess idle({"/usr/bin/swayidle", "-w", "timeout", "2", "velloria"}, kData, environment);
  EXPECT_TRUE(WaitCovered([](const Look& l) { return l.strokes > 0; }))
      << "corners " << last.paperCorners << ", " << last.window << " pixels of the window";
  EXPECT_FALSE(RenderersOf(*sway).empty());
  ASSERT_TRUE(sway->PressKey("space"));
  EXPECT_TRUE(WaitUntil([&] { return RenderersOf(*sway).empty(); }, 5000));
  // The daemon would start it again two idle seconds from now.
  idle.Signal(SIGTERM);
  EXPECT_NE(idle.Wait(5000), -1);
  for (int pid : RenderersOf(*sway)) kill(pid, SIGTERM);
}

TEST_F(VelloriaOnSway, AKeyHeldAtItsStartDoesNotEndItAndTheNextKeyDoes) {
  // Space held down on a keyboard of its own while the renderer starts.
  ChildProcess hold({"/usr/bin/wtype", "-P", "space", "-s", "600000"}, sway->Folder(), sway->Environment());
  ChildProcess p = StartRenderer();
  ASSERT_TRUE(WaitCovered()) << Said();
  EXPECT_TRUE(ScreenChangesTwice()) << "the screen stood still";
  EXPECT_TRUE(p.Running()) << "the held key ended it: " << Said();
  ASSERT_TRUE(sway->PressKey("x"));
  EXPECT_EQ(p.Wait(kEndMs), 0) << Said();
}

// A lock screen takes the keyboard from the renderer's cover: the renderer
// gets out of its way at once, so that the lock is seen (and typed into)
// and nothing of ours waits behind it.
TEST_F(VelloriaOnSway, ALockScreenEndsItAndNoSaverIsLeftWhenTheLockEnds) {
  auto window = ShowWindow();
  ChildProcess p = StartRenderer();
  ASSERT_TRUE(WaitCovered([](const Look& l) { return l.strokes > 0; })) << Said();
  // -f: the lock's first process ends once the lock holds the input (its
  // first start on a machine may take long, building the font cache).
  ChildProcess lock({"/usr/bin/swaylock", "-f", "-c", kLockColorText}, sway->Folder(), sway->Environment(), LockLog());
  ASSERT_EQ(lock.Wait(60000), 0) << FileBytes(LockLog());
  EXPECT_EQ(p.Wait(kEndMs), 0) << Said();
  EXPECT_TRUE(WaitUntil([&] { return LockShows(); })) << "the lock does not show";
  Unlock();
}

// The README's line for sway: the saver, the lock some time later (and
// before the machine sleeps), as swayidle starts them.
TEST_F(VelloriaOnSway, TheReadmesLineShowsTheSaverThenTheLockThenNothing) {
  auto window = ShowWindow();
  std::vector<std::string> environment = sway->Environment();
  environment.push_back("PATH=" + std::string(VELLORIA_BIN_DIR) + ":/usr/bin:/bin");
  environment.push_back("VELLORIA_PLATFORM=");
  const std::string lock = std::string("swaylock -f -c ") + kLockColorText;
  ChildProcess idle(
      {"/usr/bin/swayidle", "-w", "timeout", "2", "velloria &", "timeout", "4", lock, "before-sleep", lock}, kData,
      environment, LockLog());
  EXPECT_TRUE(WaitCovered([](const Look& l) { return l.strokes > 0; })) << FileBytes(LockLog());
  EXPECT_TRUE(WaitUntil([&] { return LockShows(); }, 60000)) << "the lock does not show";
  EXPECT_TRUE(WaitUntil([&] { return RenderersOf(*sway).empty(); }, 5000)) << "a saver waits behind the lock";
  Unlock();
  idle.Signal(SIGTERM);
  EXPECT_NE(idle.Wait(5000), -1);
}

// Started while a lock screen holds the input (swayidle's saver after a
// lock by hand), the renderer never gets the keyboard: it ends instead of
// drawing unseen and meeting the user once unlocked.
TEST_F(VelloriaOnSway, StartedUnderALockItEndsAndNoSaverFollowsTheUnlock) {
  auto window = ShowWindow();
  ChildProcess lock({"/usr/bin/swaylock", "-f", "-c", kLockColorText}, sway->Folder(), sway->Environment(), LockLog());
  ASSERT_EQ(lock.Wait(60000), 0) << FileBytes(LockLog());
  ChildProcess p = StartRenderer();
  EXPECT_EQ(p.Wait(20000), 0) << Said();
  EXPECT_TRUE(WaitUntil([&] { return LockShows(); })) << "the lock does not show";
  Unlock();
}

TEST_F(VelloriaOnSway, TerminateSignalEndsWithZero) {
  ChildProcess p = StartRenderer();
  ASSERT_TRUE(WaitCovered()) << Said();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Wait(kEndMs), 0) << Said();
}

TEST_F(VelloriaOnSway, ClickEndsWithZero) {
  ASSERT_TRUE(sway->PlacePointer(kPointerX, kPointerY));
  ChildProcess p = StartRenderer();
  ASSERT_TRUE(WaitCovered([](const Look& l) { return l.pointerSpotPaper; })) << Said();
  ASSERT_TRUE(sway->Click());
  EXPECT_EQ(p.Wait(kEndMs), 0) << Said();
}

TEST_F(VelloriaOnSway, ACompositorThatDiesEndsItWithOneAndOneLine) {
  ChildProcess p = StartRenderer();
  ASSERT_TRUE(WaitCovered()) << Said();
  sway->Kill();
  EXPECT_EQ(p.Wait(5000), 1) << Said();
  const std::string said = Said();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
