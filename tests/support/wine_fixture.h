// The fixture of the Windows programs' checks: a cross build's ready folder
// (VELLORIA_WINDOWS_FOLDER) under wine64 (WINE, with WINEPREFIX) on a
// private Xvfb server, with real input and pixels read back from the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/pencil_colors.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/two_heads.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb_fixture.h"

constexpr std::uint32_t kPaper = kPaperColor;

inline std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The Windows path wine gives a folder of ours (drive Z: is the root).
inline std::string WindowsPath(const std::string& path) {
  std::string out = "Z:" + path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

inline std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << b.width << "x" << b.height << "+" << b.x << "+" << b.y;
}

// What the system says of the screen and the loader's cover (screen_probe).
struct ScreenFacts {
  Box virtualScreen;
  std::vector<Box> monitors;
  bool cover = false;
  Box coverBox;
  std::vector<Box> children;          // the windows right inside the cover (or that window)
  std::vector<unsigned> childOwners;  // their processes (Windows ids)
};

// `options`: "--in WINDOW" tells of that window instead of the cover.
inline ScreenFacts ReadScreenFacts(const std::string& display, const std::string& options = "") {
  ScreenFacts facts;
  std::istringstream lines(
      CaptureOutput("DISPLAY=" + display + " '" + Env("WINE") + "' '" + Env("VELLORIA_SCREEN_PROBE") + "' " + options));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what;
    Box b;
    words >> what >> b.x >> b.y >> b.width >> b.height;
    if (what == "virtual") facts.virtualScreen = b;
    if (what == "monitor") facts.monitors.push_back(b);
    if (what == "cover") facts.cover = true, facts.coverBox = b;
    if (what == "child") {
      unsigned owner = 0;
      words >> owner;
      facts.children.push_back(b);
      facts.childOwners.push_back(owner);
    }
  }
  return facts;
}

inline bool Contains(const std::vector<Box>& boxes, const Box& box) {
  return std::find(boxes.begin(), boxes.end(), box) != boxes.end();
}

// The cover (or host) and the windows in it, for a failure message.
inline std::ostream& operator<<(std::ostream& out, const ScreenFacts& facts) {
  if (!facts.cover) return out << "no cover";
  out << "the cover at " << facts.coverBox << " with " << facts.children.size() << " windows";
  for (std::size_t i = 0; i < facts.children.size(); ++i)
    out << (i ? ", " : ": ") << facts.children[i] << " of process " << facts.childOwners[i];
  return out;
}

class Wine : public OnXvfb<1024, 768> {
 protected:
  void SetUp() override {
    if (Env("VELLORIA_WINDOWS_FOLDER").empty() || Env("WINE").empty()) GTEST_SKIP() << "no Windows build given";
    OnXvfb::SetUp();
    if (HasFatalFailure()) return;
    display = server->Name();
    X("xdotool mousemove 500 400");
  }

  // A copy of the ready folder (programs, kestrune.ini, data) to run in.
  std::string Folder(const std::string& name) {
    const std::string dir = ScratchDir() + "/" + name;
    EXPECT_EQ(std::system(("rm -rf " + dir + " && cp -r " + Env("VELLORIA_WINDOWS_FOLDER") + " " + dir).c_str()), 0);
    return dir;
  }
  // The loader says on stderr why a run stopped (into `errorFile` when one is named).
  ChildProcess Run(const std::string& dir, const std::vector<std::string>& programAndArguments,
                   const std::string& errorFile = "") {
    std::vector<std::string> argv = {Env("WINE")};
    argv.insert(argv.end(), programAndArguments.begin(), programAndArguments.end());
    return ChildProcess(argv, dir, {"DISPLAY=" + display, "GRAFITEL_DEBUG=1"}, errorFile);
  }

  PpmImage Screen() {
    PpmImage screen;
    ReadScreen(display, &screen);
    return screen;
  }
  // Pixels off the paper colour by a clear margin: the pencil's strokes.
  int StrokePixels() {
    int count = 0;
    for (std::uint32_t p : Screen().pixels) count += ChannelDistance(p, kPaper) > 50;
    return count;
  }
  std::uint32_t Pixel(int x, int y) { return ScreenPixel(display, x, y); }
  // True once the strokes on the screen have grown twice, by a clear margin each time.
  bool StrokesGrow(int ms) {
    int last = -1, growths = 0;
    return WaitUntil(
        [&] {
          const int now = StrokePixels();
          if (last >= 0 && now > last + 500) ++growths;
          if (last < 0 || now > last + 500) last = now;
          return growths >= 2;
        },
        ms);
  }
  bool AnyProcessMentions(const std::string& text) {
    return CaptureOutput("pgrep -f '" + text + "'").find_first_not_of(" \n") != std::string::npos;
  }
  // Waits until the renderer (a pattern of its command line) runs under the
  // loader's red cover (BkColor=FF), its corners on the screen red, and the
  // `more` conditions hold with them; false after 60 s, with what was
  // missing (and the corners' colours) in `missing`.
  bool RedCoverWithRenderer(const std::string& rendererProcess, std::string* missing, std::vector<Awaited> more = {}) {
    more.insert(more.begin(),
                {{"the renderer running", [&] { return AnyProcessMentions(rendererProcess); }},
                 {"red corners", [&] { return Pixel(1, 1) == 0xFF0000u && Pixel(1022, 766) == 0xFF0000u; }}});
    if (WaitUntilAll(more, 60000, missing)) return true;
    char corners[64];
    std::snprintf(corners, sizeof corners, " (the corners %06X and %06X)", Pixel(1, 1), Pixel(1022, 766));
    *missing += corners;
    return false;
  }

  std::string display;  // where the programs run: the suite's Xvfb, or a server on it
};

// The same on a desktop of two monitors side by side, 1920x1080 and
// 1280x1024 at 1920,0 (TwoHeadDesktop). Wine takes its monitors from
// RandR's outputs, of which Xephyr has one: without RandR it takes the
// Xinerama heads.
class WineOnTwoHeads : public Wine {
 protected:
  static void SetUpTestSuite() {
    Wine::SetUpTestSuite();
    desktop = std::make_unique<TwoHeadDesktop>(std::vector<std::string>{"-extension", "RANDR"});
  }
  static void TearDownTestSuite() {
    desktop.reset();
    Wine::TearDownTestSuite();
  }
  void SetUp() override {
    Wine::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(desktop->Running()) << "no desktop of two heads";
    display = desktop->Name();
    ASSERT_EQ(RunOn(desktop->Server(), "xdotool mousemove 900 500"), 0);
  }

  inline static std::unique_ptr<TwoHeadDesktop> desktop;
};
