// The renderer and the loader on a desktop of two monitors (a two-head
// Xephyr), alone and under the window managers of real desktops.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "framework/clip_writer.h"
#include "platform/backends.h"
#include "platform/files.h"
#include "tests/support/paths.h"
#include "tests/support/ppm.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/two_heads.h"
#include "tests/support/wait.h"

namespace {

constexpr std::uint32_t kPaper = 0xE4D5C2;
using Head = TwoHeadDesktop::Head;

bool IsStroke(std::uint32_t p) { return ChannelDistance(p, kPaper) > 50; }

// Pixels of the head's area that are strokes.
int Strokes(const PpmImage& screen, const Head& h) {
  int count = 0;
  for (int y = h.y; y < h.y + h.height; y += 2)
    for (int x = h.x; x < h.x + h.width; x += 2) count += IsStroke(screen.At(x, y));
  return count;
}

// The head shows the renderer's paper at its four corners (the sketches
// are smaller than the heads and centred).
bool PaperCorners(const PpmImage& screen, const Head& h) {
  for (int x : {h.x + 2, h.x + h.width - 3})
    for (int y : {h.y + 2, h.y + h.height - 3})
      if (ChannelDistance(screen.At(x, y), kPaper) > 8) return false;
  return true;
}

// Of the strokes around the two areas' centres, the share that one area
// has where the other has none: 0 for the same drawing.
double Difference(const PpmImage& screen, const Head& a, const Head& b) {
  int either = 0, one = 0;
  for (int dy = -480; dy < 480; dy += 2)
    for (int dx = -600; dx < 600; dx += 2) {
      const bool left = IsStroke(screen.At(a.x + a.width / 2 + dx, a.y + a.height / 2 + dy));
      const bool right = IsStroke(screen.At(b.x + b.width / 2 + dx, b.y + b.height / 2 + dy));
      either += left || right;
      one += left != right;
    }
  return either ? static_cast<double>(one) / either : 0;
}

// Two pictures of stripes, upright and across.
void WritePictures(const std::string& folder) {
  platform::MakeDirectories(folder);
  for (int across = 0; across < 2; ++across) {
    OBitmap picture;
    ASSERT_TRUE(picture.Create(420, 600, 0x303030));
    for (int y = 0; y < 600; ++y) {
      std::uint8_t* row = picture.Row(y);
      for (int x = 0; x < 420; ++x)
        if (((across ? y : x) / 30) % 2) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0x80;
    }
    OClipWriter clip;
    clip.AddRawImage(picture, false);
    ASSERT_TRUE(clip.Save(folder + "/stripes" + std::to_string(across) + ".clp"));
  }
}

class OnTwoHeads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { desktop = std::make_unique<TwoHeadDesktop>(); }
  static void TearDownTestSuite() { desktop.reset(); }
  void SetUp() override {
    ASSERT_TRUE(desktop->Running()) << "no two-head Xephyr";
    dir = ScratchDir() + "/two-heads";
    WritePictures(dir + "/clp");
    // A copy of its own, to count its processes by.
    renderer = dir + "/velloria";
    ASSERT_EQ(std::system(("cp " + BinPath("velloria") + " " + renderer).c_str()), 0);
  }
  // Waits until each head (or each of two areas) has been seen covered
  // with paper and carrying strokes, and both at once with drawings that
  // differ. (One may be between two sketches at any one look.)
  void ExpectASketchOnEachHead(const Head& l = TwoHeadDesktop::kLeft, const Head& r = TwoHeadDesktop::kRight) {
    bool left = false, right = false, differ = false;
    WaitUntil(
        [&] {
          if (!ReadScreen(desktop->Name(), &screen)) return false;
          const int leftStrokes = PaperCorners(screen, l) ? Strokes(screen, l) : 0;
          const int rightStrokes = PaperCorners(screen, r) ? Strokes(screen, r) : 0;
          left = left || leftStrokes > 1000;
          right = right || rightStrokes > 1000;
          differ = differ || (leftStrokes > 300 && rightStrokes > 300 && Difference(screen, l, r) > 0.3);
          return left && right && differ;
        },
        120000);  // a loaded machine draws slowly
    EXPECT_TRUE(left && right && differ) << "left drawn " << left << ", right drawn " << right << ", differ " << differ
                                         << "; last look: corners " << PaperCorners(screen, l) << " "
                                         << PaperCorners(screen, r) << ", strokes " << Strokes(screen, l) << " and "
                                         << Strokes(screen, r);
  }
  // A key ends everything: the program with 0, and no process of it stays.
  void ExpectAKeyEndsAll(ChildProcess& p) {
    ASSERT_EQ(RunOn(desktop->Server(), "xdotool key x"), 0);
    EXPECT_EQ(p.Wait(8000), 0);
    EXPECT_TRUE(WaitUntil([&] { return ProcessesRunning(renderer) == 0; }, 8000));
  }

  inline static std::unique_ptr<TwoHeadDesktop> desktop;
  std::string dir, renderer;
  PpmImage screen;
};

TEST_F(OnTwoHeads, TheRendererAloneDrawsItsOwnSketchOnEachHeadUnderEveryWindowManager) {
  for (const char* manager : {"", "openbox", "xfwm4", "marco"}) {
    SCOPED_TRACE(*manager ? manager : "no window manager");
    if (*manager) {
      ASSERT_TRUE(desktop->StartWindowManager(manager));
    }
    ChildProcess p({renderer, "--data", dir, "-speed", "100"}, dir, {"DISPLAY=" + desktop->Name()});
    ExpectASketchOnEachHead();
    ExpectAKeyEndsAll(p);
    desktop->StopWindowManager();
  }
}

// A server whose RandR knows only its own output (the declared monitors
// taken away: its RandR then lists one 1920x1080 monitor) while Xinerama
// lays out both heads: each head still gets its sketch.
TEST_F(OnTwoHeads, TheRendererCoversEveryXineramaHeadWhereRandrListsFewer) {
  ASSERT_EQ(RunOn(desktop->Server(), "xrandr --delmonitor left"), 0);
  ASSERT_EQ(RunOn(desktop->Server(), "xrandr --delmonitor right"), 0);
  struct Redeclare {
    ~Redeclare() {
      RunOn(desktop->Server(), "xrandr --setmonitor left 1920/508x1080/286+0+0 default 2>/dev/null");
      RunOn(desktop->Server(), "xrandr --setmonitor right 1280/338x1024/270+1920+0 none 2>/dev/null");
    }
  } redeclare;
  ChildProcess p({renderer, "--data", dir, "-speed", "100"}, dir, {"DISPLAY=" + desktop->Name()});
  ExpectASketchOnEachHead();
  ExpectAKeyEndsAll(p);
}

// The loader covers both heads, the renderer draws a sketch of its own on
// each inside the cover, under every window manager; a key ends the run
// and nothing of it stays.
TEST_F(OnTwoHeads, TheLoaderCoversBothHeadsWithASketchOnEachUnderEveryWindowManager) {
  ASSERT_EQ(std::system(("cp " + BinPath("grafitel") + " " + dir + "/grafitel").c_str()), 0);
  ASSERT_TRUE(platform::WriteFileReplacing(dir + "/kestrune.ini",
                                           "[grafitel]\nEXE=" + renderer + " --data " + dir + " -speed 100\n"));
  for (const char* manager : {"", "openbox", "xfwm4", "marco"}) {
    SCOPED_TRACE(*manager ? manager : "no window manager");
    if (*manager) {
      ASSERT_TRUE(desktop->StartWindowManager(manager));
    }
    ChildProcess loader({dir + "/grafitel", "/s"}, dir, {"DISPLAY=" + desktop->Name()});
    ExpectASketchOnEachHead();
    ExpectAKeyEndsAll(loader);
    EXPECT_TRUE(WaitUntil([&] { return ProcessesRunning(dir + "/grafitel") == 0; }, 8000));
    desktop->StopWindowManager();
  }
}

// Hosts' windows, as screen-saver daemons hand them over: black covers at
// these places, made on a connection of the test's own.
class Hosts {
 public:
  Hosts(const std::string& displayName, const std::vector<Head>& places) {
    setenv("DISPLAY", displayName.c_str(), 1);
    display_ = platform::CreateX11Display();
    for (const Head& h : places) {
      platform::WindowDesc desc;
      desc.width = h.width;
      desc.height = h.height;
      desc.background = 0x000000;
      desc.overrideRedirect = true;
      const platform::WindowId window = display_->CreateWindow(desc);
      display_->MoveWindow(window, h.x, h.y, h.width, h.height);
      display_->ShowWindow(window);
      windows.push_back(window);
    }
  }
  void Destroy(platform::WindowId window) { display_->DestroyWindow(window); }
  std::vector<platform::WindowId> windows;

 private:
  std::unique_ptr<platform::HostDisplay> display_;
};

// A host window over both heads: a sketch of its own on each head's part,
// and the drawing ends with the host's window.
TEST_F(OnTwoHeads, AHostWindowOverBothHeadsGetsASketchOnEachPart) {
  Hosts host(desktop->Name(), {{0, 0, 3200, 1080}});
  ChildProcess p({renderer, "--data", dir, "-speed", "100", "-window-id", std::to_string(host.windows[0])}, dir,
                 {"DISPLAY=" + desktop->Name()});
  ExpectASketchOnEachHead();
  host.Destroy(host.windows[0]);
  EXPECT_EQ(p.Wait(8000), 0);
  EXPECT_TRUE(WaitUntil([&] { return ProcessesRunning(renderer) == 0; }, 8000));
}

// Two renderers started at once, each in a host window on one head (as a
// daemon starts one a monitor): the two draw differently, though their
// hosts are of one size.
TEST_F(OnTwoHeads, TwoRenderersStartedAtOnceInTwoHostsDrawDifferently) {
  const Head left{320, 28, 1280, 1024};  // centred on the left head
  Hosts hosts(desktop->Name(), {left, TwoHeadDesktop::kRight});
  std::vector<std::unique_ptr<ChildProcess>> renderers;
  for (platform::WindowId host : hosts.windows)
    renderers.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{renderer, "--data", dir, "-speed", "100", "-window-id", std::to_string(host)}, dir,
        std::vector<std::string>{"DISPLAY=" + desktop->Name()}));
  ExpectASketchOnEachHead(left, TwoHeadDesktop::kRight);
  for (auto& r : renderers) {
    r->Signal(SIGTERM);
    EXPECT_EQ(r->Wait(8000), 0);
  }
}

}  // namespace
