// The Windows programs of a cross build under wine64 on a desktop of two
// monitors: the loader's cover spans both, with the renderer's windows in it.
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "tests/support/wine_fixture.h"

namespace {

// The share of a core a process used over `ms` milliseconds, from /proc.
double CoreShare(int pid, int ms) {
  auto ticks = [pid] {
    std::string stat;
    if (!platform::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return -1.0;
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double used = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i >= 14) used += std::stod(field);  // utime and stime
    return used;
  };
  const double before = ticks();
  // A span to measure over, not a wait for something.
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  const double after = ticks();
  return before < 0 || after < 0 ? -1 : (after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) * 1000.0 / ms;
}

// Stroke pixels (off the paper by a clear margin) of one box of the screen.
int StrokesIn(const PpmImage& screen, const Box& b) {
  int count = 0;
  for (int y = b.y; y < b.y + b.height && y < screen.height; ++y)
    for (int x = b.x; x < b.x + b.width && x < screen.width; ++x)
      count += ChannelDistance(screen.At(x, y), kPaper) > 50;
  return count;
}

// velloria.exe alone covers each monitor with a window of its own at the
// monitor's pixels, each drawing its own picture. A key ends it with 0.
TEST_F(WineOnTwoHeads, RendererDrawsItsOwnSketchOnEachMonitor) {
  const Box left{0, 0, 1920, 1080}, right{1920, 0, 1280, 1024};
  ASSERT_EQ(ReadScreenFacts(display).monitors, (std::vector<Box>{left, right}));
  const std::string dir = Folder("two-heads-renderer");
  ChildProcess renderer = Run(dir, {"velloria.exe"});
  EXPECT_TRUE(WaitUntil([&] { return Pixel(0, 0) == kPaper && Pixel(3199, 1023) == kPaper; }, 60000))
      << "paper on both monitors";
  // The intro picture first, the same on both; then strokes that grow on
  // each from where its sketch began. Not the same drawing: the two heads'
  // common corner (1280x1024 from each one's top left) differs.
  PpmImage screen;
  int fewest[2] = {1 << 30, 1 << 30};
  EXPECT_TRUE(WaitUntil(
      [&] {
        screen = Screen();
        bool growing = true;
        int i = 0;
        for (const Box& head : {left, right}) {
          const int now = StrokesIn(screen, head);
          fewest[i] = std::min(fewest[i], now);
          growing = growing && now > fewest[i] + 500;
          ++i;
        }
        return growing;
      },
      60000))
      << "strokes on both monitors";
  // Its windows as the X server has them: one over each monitor.
  const std::string windows = CaptureOutput("DISPLAY=" + display + " xwininfo -root -children");
  for (const char* place : {"\"Velloria Grafitel\": (\"velloria.exe\" \"velloria.exe\")  1920x1080+0+0",
                            "\"Velloria Grafitel\": (\"velloria.exe\" \"velloria.exe\")  1280x1024+1920+0"})
    EXPECT_NE(windows.find(place), std::string::npos) << place << " not in\n" << windows;
  int differing = 0;
  for (int y = 0; y < right.height; ++y)
    for (int x = 0; x < right.width; ++x)
      differing +=
          (ChannelDistance(screen.At(x, y), kPaper) > 50) != (ChannelDistance(screen.At(right.x + x, y), kPaper) > 50);
  EXPECT_GT(differing, 500) << "the two monitors draw the same";
  ASSERT_EQ(renderer.Wait(0), -1) << "still running";
  EXPECT_EQ(std::system(("DISPLAY=" + display + " xdotool key a").c_str()), 0);
  EXPECT_EQ(renderer.Wait(30000), 0);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

// grafitel.scr /s covers the virtual screen, both monitors; the renderer's
// windows are in the cover, each over a monitor, all of one renderer
// process; the loader idles while it watches; a key ends it all. (No
// pixels are looked at: Wine shows nothing of the adopted windows, and the
// strip below the smaller head, in no Xinerama screen, reads back as
// anything.)
TEST_F(WineOnTwoHeads, LoaderCoversEveryMonitorWithTheRendererWindowsOverThem) {
  const std::vector<Box> heads = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const ScreenFacts before = ReadScreenFacts(display);
  ASSERT_EQ(before.monitors, heads) << "Wine did not take the two Xinerama heads";
  ASSERT_EQ(before.virtualScreen, (Box{0, 0, 3200, 1080}));
  ASSERT_FALSE(before.cover);

  const std::string dir = Folder("two-heads");
  ASSERT_TRUE(platform::WriteFileReplacing(
      dir + "/kestrune.ini", "[grafitel.scr]\r\nEXE=" + WindowsPath(dir + "/velloria.exe") + "\r\nBkColor=FF\r\n"));
  const std::string scratch = ScratchDir().substr(ScratchDir().find_last_of('/') + 1);
  const std::string rendererProcess = scratch + ".two-heads.velloria\\.exe";
  ChildProcess loader = Run(dir, {"grafitel.scr", "/s"});
  ScreenFacts facts;
  // A window of the renderer over each monitor, in the cover.
  EXPECT_TRUE(WaitUntil(
      [&] {
        facts = ReadScreenFacts(display);
        return facts.cover &&
               std::all_of(heads.begin(), heads.end(), [&](const Box& b) { return Contains(facts.children, b); });
      },
      60000))
      << "no cover with a window of the renderer over each monitor in it: " << facts;
  EXPECT_EQ(facts.coverBox, (Box{0, 0, 3200, 1080}));
  EXPECT_EQ(facts.children.size(), heads.size());
  for (std::size_t i = 0; i < facts.children.size(); ++i) {
    EXPECT_TRUE(Contains(heads, facts.children[i])) << "a renderer window at " << facts.children[i];
    EXPECT_EQ(facts.childOwners[i], facts.childOwners[0]) << "windows of two processes";
  }
  EXPECT_EQ(CaptureOutput("pgrep -c -f '" + rendererProcess + "'"), "1\n") << "one renderer process";

  // wine64 becomes the program it runs, in the same process.
  std::printf("the loader in run mode: %.2f %% of a core\n", 100 * CoreShare(loader.pid(), 3000));

  EXPECT_EQ(std::system(("DISPLAY=" + display + " xdotool key a").c_str()), 0);
  EXPECT_EQ(loader.Wait(30000), 0);
  EXPECT_TRUE(WaitUntil([&] { return !AnyProcessMentions(rendererProcess); }, 30000)) << "renderer left running";
  EXPECT_FALSE(ReadScreenFacts(display).cover);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

// velloria.exe -window-id HOST with a host window over both monitors (as a
// daemon's): a child window of the host on each monitor's part of it, both
// of the one renderer. (Wine shows neither: windows of one process inside
// another's draw nowhere.) The host gone, the renderer ends.
TEST_F(WineOnTwoHeads, RendererInAHostOverBothMonitorsPutsAWindowOnEachPart) {
  const std::string dir = Folder("two-heads-host");
  const std::string said = dir + "/host.txt";
  ChildProcess host = Run(dir, {Env("VELLORIA_SCREEN_PROBE"), "--host", "960", "100", "1920", "800"}, said);
  std::string handle;
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::string text;
        const std::size_t at = platform::ReadWholeFile(said, &text) ? text.find("host ") : std::string::npos;
        // Digits up to the line's end (CR LF: the probe writes text on Windows).
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
          handle = text.substr(at + 5, text.find_first_not_of("0123456789", at + 5) - at - 5);
        return !handle.empty();
      },
      30000))
      << "no host window";
  ChildProcess renderer = Run(dir, {"velloria.exe", "-window-id", handle});
  ScreenFacts facts;
  EXPECT_TRUE(WaitUntil(
      [&] {
        facts = ReadScreenFacts(display, "--in " + handle);
        return facts.children.size() >= 2;
      },
      60000))
      << "no windows of the renderer in the host: " << facts;
  EXPECT_EQ(facts.coverBox, (Box{960, 100, 1920, 800}));
  EXPECT_EQ(facts.children.size(), 2u);
  EXPECT_TRUE(Contains(facts.children, Box{960, 100, 960, 800})) << "none on the left monitor's part";
  EXPECT_TRUE(Contains(facts.children, Box{1920, 100, 960, 800})) << "none on the right monitor's part";
  if (facts.childOwners.size() == 2) {
    EXPECT_EQ(facts.childOwners[0], facts.childOwners[1]);
  }
  ASSERT_EQ(renderer.Wait(0), -1) << "still running";
  CaptureOutput("DISPLAY=" + display + " '" + Env("WINE") + "' '" + Env("VELLORIA_SCREEN_PROBE") + "' --close " +
                handle);
  EXPECT_EQ(host.Wait(30000), 0);
  EXPECT_EQ(renderer.Wait(30000), 0) << "the renderer outlived its host";
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
