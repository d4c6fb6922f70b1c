// The loader on a private Xvfb server with a stand-in renderer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace {

class LoaderOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new XvfbServer(640, 480);
    // xdotool moves the pointer only once some client has a window up.
    setenv("DISPLAY", server->Name().c_str(), 1);
    helper = platform::CreateX11Display().release();
    if (helper) {
      platform::WindowDesc desc;
      desc.width = desc.height = 1;
      desc.overrideRedirect = true;
      helper->ShowWindow(helper->CreateWindow(desc));
    }
  }
  static void TearDownTestSuite() {
    delete helper;
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->Running());
    dir = ScratchDir() + "/loader-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    platform::MakeDirectories(dir);
    // A copy of the loader: its configuration lies beside its real path.
    ASSERT_EQ(std::system(("cp " + BinPath("grafitel") + " " + dir + "/grafitel").c_str()), 0);
    log = dir + "/standin.log";
    X("xdotool mousemove 101 101 sleep 0.05 mousemove 100 100 sleep 0.05");
  }
  void Configure(const std::string& exe, const std::string& extra = "") {
    platform::WriteFileReplacing(dir + "/kestrune.ini", "[grafitel]\nEXE=" + exe + "\nEXESettings=" + exe + "\n" + extra);
  }
  std::string StandIn(const std::string& options = "") { return BinPath("standin_renderer") + " --log " + log + " " + options; }
  ChildProcess StartLoader(const std::string& arg = "/s") {
    return ChildProcess({dir + "/grafitel", arg}, dir, {"DISPLAY=" + server->Name(), "GRAFITEL_DEBUG=1"});
  }
  int X(const std::string& command) { return RunOn(*server, command + " >/dev/null 2>&1"); }
  // Waits until the stand-in's window is a child of the loader's window.
  bool WaitAdopted() {
    return WaitUntil([&] {
      const std::string tree = CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -tree");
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
  bool LoaderWindowShown() {
    return CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -tree").find("KESTRUNE") != std::string::npos;
  }
  static XvfbServer* server;
  static platform::Display* helper;
  std::string dir, log;
};
XvfbServer* LoaderOnX11::server = nullptr;
platform::Display* LoaderOnX11::helper = nullptr;

// Gone, or a zombie that nobody has reaped yet.
bool ProcessGone(int pid) {
  std::string stat;
  if (!platform::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return true;
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

bool WaitGone(int pid, int ms) {
  for (int waited = 0; waited <= ms; waited += 20, usleep(20000))
    if (ProcessGone(pid)) return true;
  return false;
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
  X("xdotool mousemove 102 102");
  // A loader that stopped on the move would have done so by now.
  EXPECT_FALSE(WaitUntil([&] { return !loader.Running(); }, 1500)) << "a move of 2 pixels keeps it running";
  X("xdotool mousemove 103 102");
  EXPECT_EQ(loader.Wait(20000), 0);
  EXPECT_NE(Log().find("SIGTERM"), std::string::npos);
}

TEST_F(LoaderOnX11, AKeyStopsIt) {
  Configure(StandIn());
  ChildProcess loader = StartLoader();
  ASSERT_TRUE(WaitAdopted());
  X("xdotool key x");
  EXPECT_EQ(loader.Wait(20000), 0);
}

TEST_F(LoaderOnX11, SignalsStopTheRunAndNoRendererOutlivesTheLoader) {
  // A termination signal runs the same stop as input; a loader killed
  // outright takes its renderer with it.
  struct Case { int signal; int loaderStatus; bool rendererAsked; };
  for (const Case& c : {Case{SIGTERM, 0, true}, Case{SIGINT, 0, true}, Case{SIGHUP, 0, true},
                        Case{SIGKILL, -2, false}}) {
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
  struct Case { bool throughLoader; bool focusOnOther; };
  for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.throughLoader ? "grafitel /s" : "velloria alone") +
                 (c.focusOnOther ? ", focus on a window" : ", focus following the pointer"));
    X("xdotool mousemove 500 350");  // over the other window
    SetKeyboardFocusOf(server->Name(), c.focusOnOther ? window : kPointerRoot);
    const unsigned long before = KeyboardFocusOf(server->Name());
    ChildProcess run = c.throughLoader
                           ? StartLoader()
                           : ChildProcess({renderer}, VELLORIA_DATA_DIR, {"DISPLAY=" + server->Name()});
    ASSERT_TRUE(WaitUntil([&] { return KeyboardFocusOf(server->Name()) != before; }))
        << "the renderer takes the keyboard";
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

TEST_F(LoaderOnX11, AKeyHeldAtTheStartStopsItAtOnce) {
  Configure(StandIn());
  X("xdotool keydown shift");
  ChildProcess loader = StartLoader();
  const int status = loader.Wait(20000);
  X("xdotool keyup shift");
  EXPECT_EQ(status, 0);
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
  usleep(300000);
  EXPECT_EQ(Log().find("started"), std::string::npos);
  other->DestroyWindow(instance);
}

TEST_F(LoaderOnX11, EmptyCommandEndsAtOnceWithoutAWindow) {
  Configure("");
  ChildProcess loader = StartLoader();
  EXPECT_EQ(loader.Wait(20000), 0);
  const std::string tree = CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -tree");
  EXPECT_EQ(tree.find("KESTRUNE"), std::string::npos);
}

TEST_F(LoaderOnX11, BackgroundColourIsAWindowsColourValue) {
  struct Case { const char* value; std::uint32_t expected; };
  for (const Case& c : {Case{"FF", 0xFF0000u}, Case{"zz", 0x000000u}, Case{"0xFF0000", 0x0000FFu}}) {
    SCOPED_TRACE(c.value);
    Configure(StandIn("--size 50 50"), std::string("BkColor=") + c.value + "\n");
    ChildProcess loader = StartLoader();
    ASSERT_TRUE(WaitAdopted());
    PpmImage screen;
    WaitUntil([&] { return ReadScreen(server->Name(), &screen) && screen.At(400, 300) == c.expected && screen.At(10, 10) == 0x00FF00u; });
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
  ASSERT_EQ(std::system(("/usr/bin/convert -size 2x1 xc:red -fill blue -draw 'point 1,0' -type TrueColor bmp3:" + bmp).c_str()), 0);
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
  WaitUntil([&] { return ReadScreen(server->Name(), &screen) && screen.At(300, 200) == 0xFF0000u && screen.At(499, 299) == 0x0000FFu; });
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
    while (host->PeekEvent(&e)) hostClicked = hostClicked || (e.kind == platform::EventKind::LeftDown && e.window == parent);
    return hostClicked;
  });
  EXPECT_TRUE(hostClicked);
  host->DestroyWindow(parent);
  EXPECT_EQ(preview.Wait(20000), 0);
  ChildProcess missing({dir + "/grafitel", "/p", "12345"}, dir, {"DISPLAY=" + server->Name()});
  EXPECT_EQ(missing.Wait(20000), 0);
}

}  // namespace
