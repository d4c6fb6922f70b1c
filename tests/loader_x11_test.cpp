// The loader on a private Xvfb server with a stand-in renderer.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/backends.h"
#include "platform/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/paths.h"
#include "tests/support/ppm.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/starting_gun.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb_fixture.h"

namespace {

class LoaderOnX11 : public OnXvfb<640, 480> {
 protected:
  static void SetUpTestSuite() {
    OnXvfb::SetUpTestSuite();
    // xdotool moves the pointer only once some client has a window up.
    setenv("DISPLAY", server->Name().c_str(), 1);
    helper = platform::CreateX11Display();
    if (helper) {
      platform::WindowDesc desc;
      desc.width = desc.height = 1;
      desc.overrideRedirect = true;
      helper->ShowWindow(helper->CreateWindow(desc));
    }
  }
  static void TearDownTestSuite() {
    helper.reset();
    OnXvfb::TearDownTestSuite();
  }
  void SetUp() override {
    OnXvfb::SetUp();
    if (HasFatalFailure()) return;
    dir = ScratchDir() + "/loader-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    platform::MakeDirectories(dir);
    // A copy of the loader: its configuration lies beside its real path.
    ASSERT_EQ(std::system(("cp " + BinPath("grafitel") + " " + dir + "/grafitel").c_str()), 0);
    log = dir + "/standin.log";
    ASSERT_TRUE(MovePointer(100, 100));
  }
  void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0); }
  void Configure(const std::string& exe, const std::string& extra = "") {
    platform::WriteFileReplacing(dir + "/kestrune.ini",
                                 "[grafitel]\nEXE=" + exe + "\nEXESettings=" + exe + "\n" + extra);
  }
  std::string StandIn(const std::string& options = "") {
    return BinPath("standin_renderer") + " --log " + log + " " + options;
  }
  ChildProcess StartLoader(const std::string& arg = "/s") { return StartLoader({arg}, ""); }
  // With its standard error in `errorFile`.
  ChildProcess StartLoader(const std::vector<std::string>& args, const std::string& errorFile) {
    std::vector<std::string> argv{dir + "/grafitel"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ChildProcess(argv, dir, {"DISPLAY=" + server->Name(), "GRAFITEL_DEBUG=1"}, errorFile);
  }
  // Waits until the stand-in's window is a child of the loader's window.
  bool WaitAdopted() {
    return WaitUntil([&] {
      const std::string tree = WindowTree();
      const std::size_t loader = tree.find("(\"KESTRUNE\" \"KESTRUNE\")");
      const std::size_t standin = tree.find("(\"StandIn\" \"StandIn\")");
      if (loader == std::string::npos || standin == std::string::npos || standin < loader) return false;
      // Indented below the loader's window: its child.
      const std::size_t lineStart = tree.rfind('\n', standin);
      const std::size_t loaderLine = tree.rfind('\n', loader);
      const auto indent = [&](std::size_t at) { return tree.find_first_not_of(' ', at + 1) - (at + 1); };
      return indent(lineStart) > indent(loaderLine);
    });
  }
  std::string Log() {
    std::string s;
    platform::ReadWholeFile(log, &s);
    return s;
  }
  // The stand-in's process id from its log; 0 before it started.
  int StandInPid() {
    const std::string s = Log();
    const std::size_t at = s.find("pid ");
    return at == std::string::npos ? 0 : std::atoi(s.c_str() + at + 4);
  }
  // Whether the window tree names `what` (a class or a title).
  bool OnScreen(const std::string& what) { return WindowTree().find(what) != std::string::npos; }
  bool LoaderWindowShown() { return OnScreen("KESTRUNE"); }
  // Proof that the run's watch has made a whole pass since the call and
  // did not stop in it: each pass that goes on raises the loader's cover,
  // so the marker raised to the top is covered again. Twice: the first
  // cover may come from a pass that began before.
  bool WatchPassed(StackMarker& marker, ChildProcess& loader) {
    for (int i = 0; i < 2; ++i) {
      if (!marker.Raise() || !WaitUntil([&] { return marker.Covered() || !loader.Running(); }) || !marker.Covered())
        return false;
    }
    return true;
  }
  inline static std::unique_ptr<platform::Display> helper;
  std::string dir, log;
};

bool WaitGone(int pid, int ms) {
  return WaitUntil([pid] { return ProcessGone(pid); }, ms);
}

// What the descriptors of a process above standard error point at.
std::set<std::string> OpenDescriptors(int pid) {
  std::set<std::string> targets;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd/";
  for (int fd = 3; fd < 256; ++fd) {
    char target[512];
    const ssize_t n = readlink((dir + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (n > 0) targets.insert(std::string(target, static_cast<std::size_t>(n)));
  }
  return targets;
}

TEST_F(LoaderOnX11, AdoptsTheRendererAndSmallMovesKeepItRunning) {
  Configure(StandIn());
  ChildProcess loader = StartLoader();
  ASSERT_TRUE(WaitAdopted());
  StackMarker marker(server->Name(), 639, 479);
  ASSERT_TRUE(WatchPassed(marker, loader)) << "the watch has begun: it knows where the pointer started";
  ASSERT_TRUE(MovePointer(102, 102));
  EXPECT_TRUE(WatchPassed(marker, loader)) << "a move of 2 pixels keeps it running";
  X("xdotool mousemove 103 102");
  EXPECT_EQ(loader.Wait(20000), 0);
  EXPECT_NE(Log().find("SIGTERM"), std::string::npos);
}

// A key typed during the run stops it; one held down as it starts stops it at once.
TEST_F(LoaderOnX11, AKeyStopsIt) {
  for (const bool heldAtTheStart : {false, true}) {
    SCOPED_TRACE(heldAtTheStart ? "held at the start" : "typed during the run");
    Configure(StandIn());
    if (heldAtTheStart) X("xdotool keydown shift");
    ChildProcess loader = StartLoader();
    if (!heldAtTheStart) {
      ASSERT_TRUE(WaitAdopted());
      X("xdotool key x");
    }
    const int status = loader.Wait(20000);
    if (heldAtTheStart) X("xdotool keyup shift");
    EXPECT_EQ(status, 0);
  }
}

TEST_F(LoaderOnX11, SignalsStopTheRunAndNoRendererOutlivesTheLoader) {
  // A termination signal runs the same stop as input; a loader killed
  // outright takes its renderer with it.
  struct Case {
    int signal;
    int loaderStatus;
    bool rendererAsked;
  };
  for (const Case& c :
       {Case{SIGTERM, 0, true}, Case{SIGINT, 0, true}, Case{SIGHUP, 0, true}, Case{SIGKILL, -2, false}}) {
    SCOPED_TRACE(strsignal(c.signal));
    std::remove(log.c_str());
    Configure(StandIn());
    ChildProcess loader = StartLoader();
    ASSERT_TRUE(WaitAdopted());
    const int standin = StandInPid();
    ASSERT_GT(standin, 0);
    loader.Signal(c.signal);
    EXPECT_EQ(loader.Wait(6000), c.loaderStatus);
    EXPECT_TRUE(WaitGone(standin, 6000));
    EXPECT_EQ(Log().find("SIGTERM") != std::string::npos, c.rendererAsked);
    EXPECT_TRUE(WaitUntil([&] { return !LoaderWindowShown(); })) << "the loader's window stays";
  }
}

TEST_F(LoaderOnX11, TheRendererHoldsNoDescriptorOfTheLoader) {
  Configure(StandIn());
  ChildProcess loader = StartLoader();
  ASSERT_TRUE(WaitAdopted());
  // What the loader opened itself: not what it inherited from this test.
  std::set<std::string> loaderOpened = OpenDescriptors(loader.pid());
  for (const std::string& inherited : OpenDescriptors(getpid())) loaderOpened.erase(inherited);
  ASSERT_FALSE(loaderOpened.empty());
  for (const std::string& target : OpenDescriptors(StandInPid())) EXPECT_EQ(loaderOpened.count(target), 0u) << target;
  X("xdotool key x");
  EXPECT_EQ(loader.Wait(20000), 0);
}

TEST_F(LoaderOnX11, KeyboardFocusAfterARunIsTheFocusBeforeIt) {
  // Another program's window, which must get the keyboard back.
  auto other = platform::CreateX11Display();
  ASSERT_TRUE(other);
  platform::WindowDesc desc;
  desc.className = "Other";
  desc.overrideRedirect = true;
  const platform::WindowId window = other->CreateWindow(desc);
  other->MoveWindow(window, 400, 300, 200, 100);
  other->ShowWindow(window);
  const std::string renderer = std::string(VELLORIA_DATA_DIR) + "/velloria";
  Configure(renderer);
  struct Case {
    bool throughLoader;
    bool focusOnOther;
  };
  for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.throughLoader ? "grafitel /s" : "velloria alone") +
                 (c.focusOnOther ? ", focus on a window" : ", focus following the pointer"));
    ASSERT_TRUE(MovePointer(500, 350));  // over the other window
    SetKeyboardFocusOf(server->Name(), c.focusOnOther ? window : kPointerRoot);
    const unsigned long before = KeyboardFocusOf(server->Name());
    ChildProcess run =
        c.throughLoader ? StartLoader() : ChildProcess({renderer}, VELLORIA_DATA_DIR, {"DISPLAY=" + server->Name()});
    // Alone, the renderer takes the keyboard; through the loader it draws
    // in the loader's cover, and the loader holds the keyboard.
    ASSERT_TRUE(WaitUntil([&] {
      return c.throughLoader ? ChannelDistance(ScreenPixel(server->Name(), 0, 0), 0xE4D5C2) <= 8
                             : KeyboardFocusOf(server->Name()) != before;
    })) << (c.throughLoader ? "the renderer draws in the cover" : "the renderer takes the keyboard");
    X("xdotool key x");
    EXPECT_EQ(run.Wait(20000), 0);
    EXPECT_EQ(KeyboardFocusOf(server->Name()), before);
    platform::Event e;
    while (other->PeekEvent(&e)) {
    }
    X("xdotool key a");
    bool arrived = false;
    WaitUntil([&] {
      while (other->PeekEvent(&e)) arrived = arrived || (e.kind == platform::EventKind::KeyDown && e.key == 0x41);
      return arrived;
    });
    EXPECT_TRUE(arrived) << "a key typed afterwards reaches the other window";
  }
}

TEST_F(LoaderOnX11, StartsRenderersInFoldersWithBlanksAndByBareName) {
  const std::string spaced = dir + "/my renderer";
  platform::MakeDirectories(spaced);
  ASSERT_EQ(symlink(BinPath("standin_renderer").c_str(), (spaced + "/standin").c_str()), 0);
  ASSERT_EQ(symlink(BinPath("standin_renderer").c_str(), (dir + "/standin").c_str()), 0);
  for (const std::string& exe : {"\"" + spaced + "/standin\"", spaced + "/standin", std::string("standin")}) {
    SCOPED_TRACE(exe);
    std::remove(log.c_str());
    Configure(exe + " --log " + log);
    ChildProcess loader = StartLoader();
    ASSERT_TRUE(WaitAdopted());
    X("xdotool key x");
    EXPECT_EQ(loader.Wait(20000), 0);
    EXPECT_NE(Log().find("started"), std::string::npos);
  }
}

TEST_F(LoaderOnX11, RendererEndingByItselfEndsTheRunWithNothingSent) {
  Configure(StandIn("--exit-after 1500"));
  ChildProcess loader = StartLoader();
  EXPECT_EQ(loader.Wait(20000), 0);
  EXPECT_NE(Log().find("exit by itself"), std::string::npos);
  EXPECT_EQ(Log().find("SIGTERM"), std::string::npos);
}

TEST_F(LoaderOnX11, RendererIgnoringTerminationIsKilledAfterFiveSeconds) {
  Configure(StandIn("--ignore-term"));
  ChildProcess loader = StartLoader();
  ASSERT_TRUE(WaitAdopted());
  const auto start = std::chrono::steady_clock::now();
  X("xdotool key x");
  EXPECT_EQ(loader.Wait(10000), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GT(seconds, 4.5);
  EXPECT_LT(seconds, 7.0);
  EXPECT_NE(Log().find("SIGTERM"), std::string::npos);
}

TEST_F(LoaderOnX11, OnlyAWindowOfClassAndTitleKestruneKeepsASecondLoaderOut) {
  Configure(StandIn("--exit-after 400"));
  auto other = platform::CreateX11Display();
  ASSERT_TRUE(other);
  platform::WindowDesc desc;
  desc.className = "KESTRUNE";
  desc.title = "grafitel";
  desc.width = desc.height = 10;
  const platform::WindowId sectionTitled = other->CreateWindow(desc);
  ChildProcess runs = StartLoader();
  EXPECT_EQ(runs.Wait(20000), 0);
  EXPECT_NE(Log().find("started"), std::string::npos) << "a window titled with the section does not count";
  other->DestroyWindow(sectionTitled);
  std::remove(log.c_str());
  desc.title = "KESTRUNE";
  const platform::WindowId instance = other->CreateWindow(desc);
  ChildProcess ends = StartLoader();
  EXPECT_EQ(ends.Wait(20000), 0);
  // A run ends only after its renderer, which notes its start first: the
  // log holds all it ever will.
  EXPECT_EQ(Log().find("started"), std::string::npos);
  other->DestroyWindow(instance);
}

TEST_F(LoaderOnX11, EmptyCommandEndsAtOnceWithoutAWindow) {
  Configure("");
  ChildProcess loader = StartLoader();
  EXPECT_EQ(loader.Wait(20000), 0);
  EXPECT_EQ(WindowTree().find("KESTRUNE"), std::string::npos);
}

// Exactly --help and --version print and end without covering the screen;
// any other text, an unknown option too, runs the screen saver.
TEST_F(LoaderOnX11, OnlyHelpAndVersionPrintEverythingElseRuns) {
  Configure(StandIn());
  for (const char* arg : {"--version", "--help"}) {
    SCOPED_TRACE(arg);
    ChildProcess loader = StartLoader(arg);
    EXPECT_EQ(loader.Wait(20000), 0);
    EXPECT_FALSE(LoaderWindowShown());
    EXPECT_EQ(StandInPid(), 0) << Log();
  }
  ChildProcess loader = StartLoader("--versions");
  EXPECT_TRUE(WaitAdopted());
  loader.Signal(SIGTERM);
  EXPECT_EQ(loader.Wait(20000), 0);
}

TEST_F(LoaderOnX11, BackgroundColourIsAWindowsColourValue) {
  struct Case {
    const char* value;
    std::uint32_t expected;
  };
  for (const Case& c : {Case{"FF", 0xFF0000u}, Case{"zz", 0x000000u}, Case{"0xFF0000", 0x0000FFu}}) {
    SCOPED_TRACE(c.value);
    Configure(StandIn("--size 50 50"), std::string("BkColor=") + c.value + "\n");
    ChildProcess loader = StartLoader();
    ASSERT_TRUE(WaitAdopted());
    PpmImage screen;
    WaitUntil([&] {
      return ReadScreen(server->Name(), &screen) && screen.At(400, 300) == c.expected && screen.At(10, 10) == 0x00FF00u;
    });
    EXPECT_EQ(screen.At(400, 300), c.expected);
    EXPECT_EQ(screen.At(10, 10), 0x00FF00u) << "the stand-in at (0, 0)";
    X("xdotool key x");
    EXPECT_EQ(loader.Wait(20000), 0);
  }
}

TEST_F(LoaderOnX11, ConfigureWaitsForTheSettingsProgram) {
  Configure(StandIn("--exit-after 1200"));
  const auto start = std::chrono::steady_clock::now();
  ChildProcess loader = StartLoader("/c");
  EXPECT_EQ(loader.Wait(20000), 0);
  EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.1);
  EXPECT_NE(Log().find("exit by itself"), std::string::npos);
}

TEST_F(LoaderOnX11, PreviewStretchesTheBitmapAndEndsWithItsParent) {
  const std::string bmp = dir + "/preview.bmp";
  ASSERT_EQ(std::system(
                ("/usr/bin/convert -size 2x1 xc:red -fill blue -draw 'point 1,0' -type TrueColor bmp3:" + bmp).c_str()),
            0);
  Configure("", "Bitmap=" + bmp + "\n");
  auto host = platform::CreateX11Display();
  ASSERT_TRUE(host);
  platform::WindowDesc desc;
  desc.width = 200;
  desc.height = 100;
  desc.overrideRedirect = true;
  desc.background = 0xFFFFFF;
  const platform::WindowId parent = host->CreateWindow(desc);
  host->MoveWindow(parent, 300, 200, 200, 100);
  host->ShowWindow(parent);
  ChildProcess loader = StartLoader("/p");
  // The parent on the command line comes after the switch.
  ChildProcess preview({dir + "/grafitel", "/p", std::to_string(parent)}, dir, {"DISPLAY=" + server->Name()});
  EXPECT_EQ(loader.Wait(20000), 0) << "no parent given: ends at once";
  PpmImage screen;
  WaitUntil([&] {
    return ReadScreen(server->Name(), &screen) && screen.At(300, 200) == 0xFF0000u && screen.At(499, 299) == 0x0000FFu;
  });
  EXPECT_EQ(screen.At(300, 200), 0xFF0000u);
  EXPECT_EQ(screen.At(399, 299), 0xFF0000u);
  EXPECT_EQ(screen.At(400, 200), 0x0000FFu);
  EXPECT_EQ(screen.At(499, 299), 0x0000FFu);
  EXPECT_TRUE(preview.Running());
  // The preview is a disabled window: a click on it reaches the host.
  X("xdotool mousemove 350 250 click 1");
  bool hostClicked = false;
  WaitUntil([&] {
    platform::Event e;
    while (host->PeekEvent(&e))
      hostClicked = hostClicked || (e.kind == platform::EventKind::LeftDown && e.window == parent);
    return hostClicked;
  });
  EXPECT_TRUE(hostClicked);
  host->DestroyWindow(parent);
  EXPECT_EQ(preview.Wait(20000), 0);
  ChildProcess missing({dir + "/grafitel", "/p", "12345"}, dir, {"DISPLAY=" + server->Name()});
  EXPECT_EQ(missing.Wait(20000), 0);
}

// While a run covers the screen, a second run or a preview ends at once
// and says why; the one run goes on, and the first key ends it with its
// renderer.
TEST_F(LoaderOnX11, ARunOrAPreviewStartedDuringARunEndsAtOnce) {
  Configure(StandIn());
  ChildProcess run = StartLoader();
  ASSERT_TRUE(WaitAdopted());
  const int standin = StandInPid();
  platform::WindowDesc desc;
  desc.width = 100;
  desc.height = 80;
  desc.overrideRedirect = true;
  const platform::WindowId host = helper->CreateWindow(desc);
  helper->ShowWindow(host);
  const std::string errors = dir + "/errors.txt";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/s"}, std::vector<std::string>{"/p", std::to_string(host)}}) {
    SCOPED_TRACE(args[0]);
    ChildProcess second = StartLoader(args, errors);
    EXPECT_EQ(second.Wait(20000), 0);
    EXPECT_EQ(FileBytes(errors), "grafitel: a screen saver already covers the screen\n");
  }
  helper->DestroyWindow(host);
  const std::string noted = Log();
  EXPECT_EQ(noted.find("started"), noted.rfind("started")) << "one renderer: " << noted;
  EXPECT_TRUE(run.Running());
  X("xdotool key x");
  EXPECT_EQ(run.Wait(20000), 0);
  EXPECT_TRUE(WaitGone(standin, 6000));
  EXPECT_TRUE(WaitUntil([&] { return !LoaderWindowShown() && !OnScreen("StandIn"); }));
}

// A configuration that names the loader itself (its path, a link to it, a
// bare name found beside it) starts nothing and says so; a copy of the
// loader elsewhere starts, finds that a loader started it and ends, and so
// ends the run. No loader is left running and no cover on the screen.
TEST_F(LoaderOnX11, ALoaderConfiguredToStartItselfStartsNoLoaders) {
  ASSERT_EQ(symlink((dir + "/grafitel").c_str(), (dir + "/again").c_str()), 0);
  platform::MakeDirectories(dir + "/copy");
  ASSERT_EQ(std::system(("cp " + dir + "/grafitel " + dir + "/copy/grafitel").c_str()), 0);
  ASSERT_TRUE(platform::WriteFileReplacing(dir + "/copy/kestrune.ini", "[grafitel]\nEXE=" + dir + "/grafitel\n"));
  const std::string itself = ": it names this program itself\n";
  const struct {
    std::string exe, mode, said;
  } cases[] = {
      {dir + "/grafitel", "/s", "grafitel: cannot start " + dir + "/grafitel" + itself},
      {"grafitel", "/s", "grafitel: cannot start grafitel" + itself},
      {dir + "/again /s", "/s", "grafitel: cannot start " + dir + "/again /s" + itself},
      {dir + "/grafitel", "/c", "grafitel: cannot start " + dir + "/grafitel" + itself},
      {dir + "/copy/grafitel", "/s", "grafitel: started by another screen-saver loader: it starts nothing\n"},
  };
  const std::string errors = dir + "/errors.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exe + " " + c.mode);
    Configure(c.exe);
    ChildProcess loader = StartLoader({c.mode}, errors);
    EXPECT_EQ(loader.Wait(20000), 0);
    EXPECT_NE(FileBytes(errors).find(c.said), std::string::npos) << FileBytes(errors);
    EXPECT_TRUE(
        WaitUntil([&] { return ProcessesRunning(dir + "/grafitel") + ProcessesRunning(dir + "/copy/grafitel") == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return !LoaderWindowShown(); }));
  }
}

// Two copies of the loader whose EXE names the other, started where there
// is no display to find a cover on: the second starts nothing, so there are
// never more than two and both end.
TEST_F(LoaderOnX11, TwoLoadersThatNameEachOtherWithoutADisplayEnd) {
  for (const char* copy : {"a", "b"}) {
    platform::MakeDirectories(dir + "/" + copy);
    ASSERT_EQ(std::system(("cp " + dir + "/grafitel " + dir + "/" + copy + "/grafitel").c_str()), 0);
  }
  ASSERT_TRUE(platform::WriteFileReplacing(dir + "/a/kestrune.ini", "[grafitel]\nEXE=" + dir + "/b/grafitel /s\n"));
  ASSERT_TRUE(platform::WriteFileReplacing(dir + "/b/kestrune.ini", "[grafitel]\nEXE=" + dir + "/a/grafitel /s\n"));
  const auto loaders = [&] { return ProcessesRunning(dir + "/a/grafitel") + ProcessesRunning(dir + "/b/grafitel"); };
  const std::string errors = dir + "/errors.txt";
  ChildProcess first({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", dir + "/a/grafitel", "/s"}, dir, {},
                     errors);
  int most = 0;
  EXPECT_TRUE(WaitUntil([&] {
    most = std::max(most, loaders());
    return !first.Running();
  })) << "the first loader never ended";
  EXPECT_LE(most, 2);
  EXPECT_TRUE(WaitUntil([&] { return loaders() == 0; })) << loaders() << " loaders left";
  EXPECT_NE(FileBytes(errors).find("started by another screen-saver loader"), std::string::npos) << FileBytes(errors);
}

// Two runs released in the same instant: one covers the screen and the
// other ends at once, each of 50 times.
TEST_F(LoaderOnX11, OfTwoRunsStartedInTheSameInstantOneRuns) {
  Configure(StandIn());
  const std::string errors[2] = {dir + "/errors-0.txt", dir + "/errors-1.txt"};
  const std::string refused = "grafitel: a screen saver already covers the screen\n";
  for (int trial = 0; trial < 50; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    StartingGun gun(dir + "/gun");
    ASSERT_TRUE(gun.Made());
    std::unique_ptr<ChildProcess> runs[2];
    for (int i = 0; i < 2; ++i)
      runs[i] = std::make_unique<ChildProcess>(gun.Waiting({dir + "/grafitel", "/s"}), dir,
                                               std::vector<std::string>{"DISPLAY=" + server->Name()}, errors[i]);
    const bool ready = WaitUntil([&] { return gun.Waits(runs[0]->pid()) && gun.Waits(runs[1]->pid()); });
    gun.Fire();
    ASSERT_TRUE(ready) << "the shells never opened the pipe";
    ASSERT_TRUE(WaitUntil([&] { return !runs[0]->Running() || !runs[1]->Running(); })) << "neither run ended";
    const int loser = runs[0]->Running() ? 1 : 0;
    EXPECT_EQ(runs[loser]->Wait(1000), 0);
    EXPECT_EQ(FileBytes(errors[loser]), refused);
    EXPECT_TRUE(runs[1 - loser]->Running()) << "both runs ended";
    runs[1 - loser]->Signal(SIGTERM);
    EXPECT_EQ(runs[1 - loser]->Wait(20000), 0);
    EXPECT_EQ(FileBytes(errors[1 - loser]).find(refused), std::string::npos) << "both runs were refused";
  }
  EXPECT_TRUE(WaitUntil([&] { return !LoaderWindowShown() && !OnScreen("StandIn"); }));
}

// A wrapper script that starts the renderer without exec: the renderer's
// window is adopted all the same (its process is the script's child, or
// left behind in the script's process group), and the stop reaches it
// through that group: asked first, killed 5 s later when it does not listen.
// Nothing is left running or on the screen.
TEST_F(LoaderOnX11, ARendererStartedByAWrapperScriptIsAdoptedAndStopped) {
  const struct {
    const char* name;
    std::string body;
    double atLeastSeconds;
  } cases[] = {
      {"script waits for it", "cd " + dir + "\n" + StandIn() + "\n", 0},
      {"it ignores SIGTERM", "cd " + dir + "\n" + StandIn("--ignore-term") + "\n", 4.5},
      {"script leaves it in the background", StandIn() + " &\n", 0},
  };
  const std::string script = dir + "/wrapper.sh";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(log.c_str());
    ASSERT_TRUE(platform::WriteFileReplacing(script, "#!/bin/sh\n" + c.body));
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    Configure(script);
    ChildProcess loader = StartLoader();
    ASSERT_TRUE(WaitAdopted());
    const int standin = StandInPid();
    ASSERT_GT(standin, 0);
    const auto start = std::chrono::steady_clock::now();
    X("xdotool key x");
    EXPECT_EQ(loader.Wait(20000), 0);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), c.atLeastSeconds);
    EXPECT_NE(Log().find("SIGTERM"), std::string::npos) << "asked to end";
    EXPECT_TRUE(WaitGone(standin, 6000));
    EXPECT_TRUE(WaitUntil([&] { return !LoaderWindowShown() && !OnScreen("StandIn"); }));
  }
  std::remove(script.c_str());
}

}  // namespace
