// The real renderer program on a private Xvfb server, with real input.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "framework/clip_writer.h"
#include "platform/backends.h"
#include "platform/files.h"
#include "renderer/pencil_colors.h"
#include "tests/support/hostile_clips.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb_fixture.h"

namespace {

// How far a pixel is off the paper colour, in its most distant channel.
int OffPaper(std::uint32_t p) { return ChannelDistance(p, kPaperColor); }

class VelloriaOnX11 : public OnXvfb<800, 600> {
 protected:
  ChildProcess Start(const std::string& dataDir) {
    return ChildProcess({BinPath("velloria")}, dataDir, {"DISPLAY=" + server->Name()});
  }
  // Pixels off the paper colour by a clear margin in some channel: the
  // pencil's strokes, whatever colour the pencil was given (a bright green
  // one keeps a high green channel, for one).
  int StrokePixels() {
    PpmImage screen;
    if (!ReadScreen(server->Name(), &screen)) return -1;
    int count = 0;
    for (std::uint32_t p : screen.pixels) count += OffPaper(p) > 50;
    return count;
  }
  // The renderer's paper at the screen's top-left corner: its window is up
  // and drawing. That corner lies outside every sketch of a portrait or
  // square picture, or is blank paper.
  bool PaperShown() {
    const std::uint32_t corner = ScreenPixel(server->Name(), 0, 0);
    return std::abs(static_cast<int>((corner >> 16) & 0xFF) - 228) <= 2 &&
           std::abs(static_cast<int>(corner & 0xFF) - 194) <= 2;
  }
  // Proof that the renderer's loop has gone round since the call, taking
  // the events that had come by then: it draws three times more (the
  // drawing under way at the call may make the first change). False when
  // it ends instead.
  bool GoesOnDrawing(ChildProcess& p) {
    PpmImage last;
    if (!ReadScreen(server->Name(), &last)) return false;
    for (int change = 0; change < 3; ++change) {
      PpmImage now;
      WaitUntil([&] { return !p.Running() || (ReadScreen(server->Name(), &now) && now.pixels != last.pixels); }, 60000);
      if (!p.Running() || now.pixels == last.pixels) return false;
      last = std::move(now);
    }
    return true;
  }
};

const std::string kData = VELLORIA_DATA_DIR;

TEST_F(VelloriaOnX11, EmptyFolderEndsWith255) {
  const std::string dir = ScratchDir() + "/x11-empty";
  platform::MakeDirectories(dir + "/clp");
  ChildProcess p = Start(dir);
  EXPECT_EQ(p.Wait(10000), 255);
}

TEST_F(VelloriaOnX11, StrokesGrowOnPaperAndAKeyEndsWithZero) {
  ChildProcess p = Start(kData);
  ASSERT_TRUE(WaitUntil([&] { return PaperShown(); }));
  // The first strokes, then more from one look to the next: however slow
  // the build and the machine (a slow first look may catch a whole sketch
  // that the eraser then takes, and a lighter picture after it).
  int early = 0, last = 0, later = 0;
  ASSERT_TRUE(WaitUntil([&] { return (early = StrokePixels()) > 0; }));
  last = early;
  EXPECT_TRUE(WaitUntil(
      [&] {
        later = StrokePixels();
        const bool grew = later > last && later > 500;
        last = later;
        return grew;
      },
      60000))
      << early << " then " << later;
  ASSERT_EQ(RunOn(*server, "xdotool mousemove 400 300 mousemove 420 310"), 0);
  ASSERT_TRUE(WaitUntil([&] { return PointerIsAt(server->Name(), 420, 310); })) << "the server moved the pointer";
  EXPECT_TRUE(GoesOnDrawing(p)) << "mouse movement alone must not end it";
  ASSERT_EQ(RunOn(*server, "xdotool key space"), 0);
  EXPECT_EQ(p.Wait(20000), 0);
}

// A click, the terminate signal, or another program destroying its window
// ends it with 0.
TEST_F(VelloriaOnX11, ClickSignalOrWindowDestroyedFromOutsideEndsWithZero) {
  struct Case {
    const char* name;
    std::function<void(ChildProcess&)> end;
    int limitMs;
  };
  const Case cases[] = {
      {"click", [](ChildProcess&) { ASSERT_EQ(RunOn(*server, "xdotool mousemove 300 200 click 1"), 0); }, 20000},
      {"SIGTERM", [](ChildProcess& p) { p.Signal(SIGTERM); }, 20000},
      {"window destroyed by another program",
       [](ChildProcess&) {
         int destroyed = 0;
         WaitUntil([&] { return (destroyed = DestroyWindowsOfClass(server->Name(), "OWindow")) != 0; });
         ASSERT_EQ(destroyed, 1);
       },
       3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess p = Start(kData);
    ASSERT_TRUE(WaitUntil([&] { return PaperShown(); }));
    c.end(p);
    if (HasFatalFailure()) return;
    EXPECT_EQ(p.Wait(c.limitMs), 0);
  }
}

TEST_F(VelloriaOnX11, HostileClipsDoNotHoldUpTheTerminateSignal) {
  const std::vector<HostileClip> clips = MakeHostileClips(ScratchDir());
  for (const HostileClip& c : clips) {
    SCOPED_TRACE(c.name);
    const std::string dir = ScratchDir() + "/hostile-run-" + c.name;
    platform::MakeDirectories(dir + "/clp");
    ASSERT_EQ(symlink((kData + "/intro.clp").c_str(), (dir + "/intro.clp").c_str()), 0);
    MakeHostileClip(c.name, dir + "/clp/" + c.name + ".clp");
    ChildProcess p = Start(dir);
    // Up once the paper covers the screen (or already ended: nothing to show).
    WaitUntil(
        [&] {
          const std::uint32_t corner = ScreenPixel(server->Name(), 0, 0);
          return !p.Running() ||
                 (((corner >> 16) & 0xFF) == ((kPaperColor >> 16) & 0xFF) && (corner & 0xFF) == (kPaperColor & 0xFF));
        },
        10000);
    p.Signal(SIGTERM);
    const int code = p.Wait(1000);
    EXPECT_TRUE(code == 0 || code == 255) << "exit status " << code << " (-1: still running a second after SIGTERM)";
  }
}

TEST_F(VelloriaOnX11, WithoutAWindowToDrawInItSaysSoOnOneLineAndEnds) {
  // No server at all, or a host window that does not exist: one line on
  // stderr, a failing status, and no box waiting for a click.
  struct Case {
    std::string displayName, command, expected;
  };
  const std::string dir = ScratchDir();
  for (const Case& c : {Case{":1999", BinPath("velloria"), "Can't create window (no X server answers at :1999)"},
                        Case{"", BinPath("velloria"), "Can't create window (DISPLAY is not set)"},
                        // A Wayland session's variable naming no compositor is named too.
                        Case{"", "env WAYLAND_DISPLAY=" + dir + "/no-compositor " + BinPath("velloria"),
                             "Can't create window (no Wayland compositor answers at WAYLAND_DISPLAY=" + dir +
                                 "/no-compositor, and DISPLAY is not set)"},
                        Case{":1999", BinPath("velloria_setup"), "Can't create window"},
                        Case{server->Name(), BinPath("velloria") + " -window-id 0x12345", "Can't create window"}}) {
    SCOPED_TRACE(c.displayName + " " + c.command);
    const std::string out = CaptureOutput("cd " + dir + " && DISPLAY=" + c.displayName + " timeout 5 " + c.command +
                                          " 2>&1; echo \"status $?\"");
    const std::size_t status = out.rfind("status ");
    ASSERT_NE(status, std::string::npos);
    EXPECT_EQ(out.substr(status), "status 1\n") << "1, not a time-out (124)";
    const std::string said = out.substr(0, status);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(c.expected), std::string::npos) << said;
  }
  EXPECT_EQ(WindowTree().find("MessageBox"), std::string::npos);
}

TEST_F(VelloriaOnX11, DrawsIntoAHostWindowAtItsSize) {
  // The host's window, as a screen-saver daemon would hand it over.
  setenv("DISPLAY", server->Name().c_str(), 1);
  auto host = platform::CreateX11Display();
  ASSERT_TRUE(host);
  platform::WindowDesc desc;
  desc.width = 320;
  desc.height = 200;
  desc.background = 0x000000;
  desc.overrideRedirect = true;
  const platform::WindowId window = host->CreateWindow(desc);
  host->MoveWindow(window, 100, 100, 320, 200);
  host->ShowWindow(window);
  ChildProcess p({BinPath("velloria"), "-window-id", std::to_string(window)}, kData, {"DISPLAY=" + server->Name()});
  int paper = 0, strokes = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        PpmImage screen;
        if (!ReadScreen(server->Name(), &screen)) return false;
        paper = strokes = 0;
        for (int y = 100; y < 300; ++y)
          for (int x = 100; x < 420; ++x) {
            const std::uint32_t c = screen.At(x, y);
            paper += ((c >> 16) & 0xFF) >= 220 && ((c >> 16) & 0xFF) <= 228 && (c & 0xFF) >= 185;
            strokes += ((c >> 8) & 0xFF) < 150;
          }
        return paper > 1000 && strokes > 20;
      },
      60000))
      << paper << " paper and " << strokes << " stroke pixels";
  EXPECT_TRUE(p.Running());
  // A host that takes its window away ends the drawing.
  host->DestroyWindow(window);
  EXPECT_EQ(p.Wait(3000), 0);
}

// A dark portrait picture with lighter bands, dark at both sides: its
// sketch is a block of strokes as wide as it is drawn.
void WriteDarkPicture(const std::string& path) {
  OBitmap picture;
  ASSERT_TRUE(picture.Create(210, 300, 0x303030));
  for (int y = 0; y < 300; ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int x = 0; x < 210; ++x)
      if ((x / 30) % 2) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0x70;
  }
  OClipWriter clip;
  clip.AddRawImage(picture, false);
  ASSERT_TRUE(clip.Save(path));
}

TEST(VelloriaOnTwoMonitors, EachMonitorGetsASketchCentredOnIt) {
  XvfbServer server(1600, 600);
  ASSERT_TRUE(server.Running()) << "Xvfb did not start";
  // Side by side, the right one primary: its corner is not the screen's.
  DeclaredMonitors monitors(server.Name(), {{0, 0, 800, 600}, {800, 0, 800, 600}}, 1);
  ASSERT_TRUE(monitors.Declared());
  const std::string dir = ScratchDir() + "/two-monitors";
  platform::MakeDirectories(dir + "/clp");
  WriteDarkPicture(dir + "/clp/dark.clp");
  ChildProcess p({BinPath("velloria"), "--data", dir, "-pencil", "graphite", "-speed", "100"}, dir,
                 {"DISPLAY=" + server.Name()});
  PpmImage screen;
  // On each monitor: paper to its corners, and a block of strokes around
  // its centre.
  struct Extent {
    int strokes = 0, left = 1600, right = 0, top = 600, bottom = 0;
  };
  auto measure = [&](int x0) {
    Extent e;
    for (int y = 0; y < 600; ++y)
      for (int x = x0; x < x0 + 800; ++x)
        if (OffPaper(screen.At(x, y)) > 50) {
          ++e.strokes;
          e.left = std::min(e.left, x), e.right = std::max(e.right, x), e.top = std::min(e.top, y),
          e.bottom = std::max(e.bottom, y);
        }
    return e;
  };
  auto paperCorners = [&](int x0) {
    return OffPaper(screen.At(x0, 0)) <= 8 && OffPaper(screen.At(x0 + 799, 0)) <= 8 &&
           OffPaper(screen.At(x0, 599)) <= 8 && OffPaper(screen.At(x0 + 799, 599)) <= 8;
  };
  auto centredSketch = [&](int x0) {
    const Extent e = measure(x0);
    return paperCorners(x0) && e.strokes > 5000 && e.right - e.left > 200 && e.bottom - e.top > 300 &&
           std::abs((e.left + e.right) / 2 - (x0 + 400)) <= 12 && std::abs((e.top + e.bottom) / 2 - 300) <= 12;
  };
  EXPECT_TRUE(
      WaitUntil([&] { return ReadScreen(server.Name(), &screen) && centredSketch(800) && centredSketch(0); }, 60000));
  for (int x0 : {800, 0}) {
    const Extent e = measure(x0);
    EXPECT_TRUE(centredSketch(x0)) << "monitor at " << x0 << ": " << e.strokes << " stroke pixels in " << e.left << ".."
                                   << e.right << " x " << e.top << ".." << e.bottom;
  }
  ASSERT_EQ(RunOn(server, "xdotool key x"), 0);
  EXPECT_EQ(p.Wait(8000), 0);
}

// Without shared memory (a server that lacks the extension, as a remote
// display does, or an attach that the system refuses, as under a tight
// address-space limit) the renderer draws through plain requests: paper and
// strokes as ever, a key ends it with 0, and only the refused attach is told.
TEST(VelloriaWithoutSharedMemory, DrawsThroughPlainRequests) {
  struct Case {
    const char* name;
    std::vector<std::string> serverOptions, environment;
    const char* said;  // on stderr ("" for nothing about shared memory)
  };
  const Case cases[] = {
      {"server without MIT-SHM", {"-extension", "MIT-SHM"}, {}, ""},
      {"attach refused",
       {},
       {"LD_PRELOAD=" FAILING_SHMAT, "ASAN_OPTIONS=verify_asan_link_order=0"},
       "velloria: cannot map shared memory for the window (Cannot allocate memory): drawing without it\n"},
  };
  const std::string errors = ScratchDir() + "/without-shared-memory.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XvfbServer server(640, 480, c.serverOptions);
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    const bool offered =
        CaptureOutput("DISPLAY=" + server.Name() + " xdpyinfo -queryExtensions").find("MIT-SHM") != std::string::npos;
    EXPECT_EQ(offered, c.serverOptions.empty());
    std::vector<std::string> environment{"DISPLAY=" + server.Name()};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    ChildProcess p({BinPath("velloria"), "-speed", "100"}, kData, environment, errors);
    int strokes = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
          PpmImage screen;
          if (!ReadScreen(server.Name(), &screen) || OffPaper(screen.At(0, 0)) > 2) return false;
          strokes = 0;
          for (std::uint32_t pixel : screen.pixels) strokes += OffPaper(pixel) > 50;
          return strokes > 500;
        },
        60000))
        << strokes << " stroke pixels";
    ASSERT_EQ(RunOn(server, "xdotool key space"), 0);
    EXPECT_EQ(p.Wait(20000), 0);
    std::string said;
    platform::ReadWholeFile(errors, &said);
    const std::size_t told = said.find("shared memory");
    if (*c.said) {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(said.find("shared memory", told + 1), std::string::npos) << "told once: " << said;
    } else {
      EXPECT_EQ(told, std::string::npos) << said;
    }
  }
  std::remove(errors.c_str());
}

}  // namespace
