// The screen saver on a GNOME session: velloria-idle and the renderer under
// a private headless mutter with two virtual monitors, input through the
// compositor's remote-desktop interface, idle inhibitors through the
// session manager. mutter has no screencopy: what covers the monitors is
// read from what the compositor told the renderer (libwayland's log).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/headless_mutter.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/wayland_log.h"
#include "tests/support/xvfb.h"

namespace {

const std::string kData = VELLORIA_DATA_DIR;
constexpr int kFirstWidth = 800, kFirstHeight = 600, kSecondWidth = 640, kSecondHeight = 480;
constexpr unsigned kSpace = 0x20;

class VelloriaOnGnome : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mutter = std::make_unique<HeadlessMutter>(
        std::vector<std::pair<int, int>>{{kFirstWidth, kFirstHeight}, {kSecondWidth, kSecondHeight}});
  }
  static void TearDownTestSuite() { mutter.reset(); }
  void SetUp() override {
    ASSERT_EQ(mutter->Failure(), "");
    log = mutter->Folder() + "/idle.log";
  }
  void TearDown() override {
    watcher.reset();  // killed, with the renderer it started
    EXPECT_TRUE(WaitUntil([&] { return Renderers().empty() && Watchers().empty(); }, 10000));
  }

  // The watcher, as the autostart entry starts it, with the built renderer
  // beside it; the renderer's Wayland traffic goes into the log.
  void StartWatcher(const std::vector<std::string>& options) {
    std::vector<std::string> argv{BinPath("velloria-idle")};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<std::string> environment = mutter->Environment();
    environment.push_back("WAYLAND_DEBUG=client");
    environment.push_back("VELLORIA_PLATFORM=");
    watcher = std::make_unique<ChildProcess>(argv, kData, environment, log);
  }
  std::vector<int> Renderers() { return ProcessesOfRuntime(BinPath("velloria"), mutter->Folder()); }
  std::vector<int> Watchers() { return ProcessesOfRuntime(BinPath("velloria-idle"), mutter->Folder()); }
  // The watcher's messages, without the renderer's Wayland traffic.
  std::string Said() {
    std::string said;
    const std::string bytes = FileBytes(log);
    for (std::size_t at = 0, end; at < bytes.size(); at = end + 1) {
      end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      if (bytes[at] != '[') said += bytes.substr(at, end - at + 1);
    }
    return said;
  }
  std::uint64_t IdleMs() {
    const std::string answer = mutter->Output(
        "busctl --user call org.gnome.Mutter.IdleMonitor /org/gnome/Mutter/IdleMonitor/Core "
        "org.gnome.Mutter.IdleMonitor GetIdletime");
    return answer.rfind("t ", 0) == 0 ? std::stoull(answer.substr(2)) : 0;
  }
  // Both monitors covered: one full-screen window on each, at its size, drawn.
  bool EveryMonitorCovered() {
    covering = CoveringSurfaces(FileBytes(log));
    if (covering.size() != 2 || covering[0].output == covering[1].output) return false;
    for (const CoveringSurface& c : covering)
      if (c.width != c.outputWidth || c.height != c.outputHeight || c.buffers == 0) return false;
    return true;
  }
  std::string Covering() {
    std::string text;
    for (const CoveringSurface& c : covering)
      text += "output " + std::to_string(c.output) + " (" + std::to_string(c.outputWidth) + "x" +
              std::to_string(c.outputHeight) + "): " + std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
              std::to_string(c.buffers) + " buffers; ";
    return text.empty() ? "nothing covers an output" : text;
  }

  static std::unique_ptr<HeadlessMutter> mutter;
  std::unique_ptr<ChildProcess> watcher;
  std::string log;
  std::vector<CoveringSurface> covering;
};

std::unique_ptr<HeadlessMutter> VelloriaOnGnome::mutter;

TEST_F(VelloriaOnGnome, IdleStartsItOnEveryMonitorAndInputEndsItEachTime) {
  StartWatcher({"--timeout", "2"});
  ASSERT_TRUE(WaitUntil([&] { return !Renderers().empty(); }, 30000)) << Said();
  EXPECT_GE(IdleMs(), 2000u);
  EXPECT_TRUE(WaitUntil([&] { return EveryMonitorCovered(); }, 30000)) << Covering() << Said();
  EXPECT_EQ(Renderers().size(), 2u) << "one renderer (and its picture reader) for both monitors";
  ASSERT_TRUE(mutter->PressKey(kSpace));
  EXPECT_TRUE(WaitUntil([&] { return Renderers().empty(); }, 5000)) << Said();
  EXPECT_TRUE(watcher->Running()) << Said();

  // Idle again: it starts again, and a click or a move ends it as a key does.
  for (const char* input : {"click", "move"}) {
    ASSERT_TRUE(WaitUntil([&] { return !Renderers().empty(); }, 30000)) << input << ": " << Said();
    ASSERT_TRUE(WaitUntil([&] { return EveryMonitorCovered(); }, 30000)) << input << ": " << Covering();
    ASSERT_TRUE(std::string(input) == "click" ? mutter->Click() : mutter->MovePointer(5, 0));
    EXPECT_TRUE(WaitUntil([&] { return Renderers().empty(); }, 5000)) << input << ": " << Said();
  }
  watcher->Signal(SIGTERM);
  EXPECT_EQ(watcher->Wait(10000), 0) << Said();
}

// The renderer alone, with no watcher to end it: mutter gives its window
// the keyboard (the seat's, there from the start), and a key ends it.
TEST_F(VelloriaOnGnome, TheRendererAloneHasTheKeyboardAndEndsOnAKey) {
  std::vector<std::string> environment = mutter->Environment();
  environment.push_back("WAYLAND_DEBUG=client");
  environment.push_back("VELLORIA_PLATFORM=");
  ChildProcess renderer({BinPath("velloria")}, kData, environment, log);
  ASSERT_TRUE(WaitUntil([&] { return EveryMonitorCovered(); }, 30000)) << Covering();
  // libwayland's log line of the focus: "wl_keyboard@N.enter(...)".
  EXPECT_TRUE(WaitUntil([&] {
    const std::string bytes = FileBytes(log);
    for (std::size_t at = bytes.find("wl_keyboard@"); at != std::string::npos;
         at = bytes.find("wl_keyboard@", at + 1)) {
      const std::size_t end = bytes.find_first_not_of("0123456789", at + 12);
      if (end != std::string::npos && bytes.compare(end, 7, ".enter(") == 0) return true;
    }
    return false;
  })) << "no keyboard focus on the renderer's windows";
  ASSERT_TRUE(mutter->PressKey(kSpace));
  EXPECT_EQ(renderer.Wait(10000), 0);
}

TEST_F(VelloriaOnGnome, AnIdleInhibitorKeepsItAwayUntilItsEnd) {
  const unsigned cookie = mutter->InhibitIdle();
  ASSERT_NE(cookie, 0u);
  ASSERT_TRUE(mutter->PressKey(kSpace));  // the idle time from zero
  StartWatcher({"--timeout", "1"});
  EXPECT_TRUE(WaitUntil([&] { return IdleMs() > 3000; }, 30000));
  EXPECT_TRUE(Renderers().empty()) << "started while an inhibitor holds; " << Said();
  ASSERT_TRUE(mutter->Uninhibit(cookie));
  EXPECT_TRUE(WaitUntil([&] { return !Renderers().empty(); }, 30000)) << Said();
  // The watcher ended takes its renderer with it.
  watcher->Signal(SIGTERM);
  EXPECT_EQ(watcher->Wait(10000), 0) << Said();
  EXPECT_TRUE(WaitUntil([&] { return Renderers().empty(); }, 5000));
}

TEST_F(VelloriaOnGnome, EnableWritesTheAutostartEntryAndWatchesNowDisableUndoesBoth) {
  const std::string config = mutter->Folder() + "/config";
  std::string environment;
  for (const std::string& v : mutter->Environment()) environment += v + " ";
  environment += "XDG_CONFIG_HOME=" + config + " ";
  const std::string program = environment + BinPath("velloria-idle");

  EXPECT_EQ(CaptureOutput(program + " --enable 2>&1; echo $?"),
            "velloria-idle: on from the next login (" + config +
                "/autostart/velloria-idle.desktop)\n"
                "velloria-idle: and watching this session now\n0\n");
  EXPECT_EQ(FileBytes(config + "/autostart/velloria-idle.desktop"), FileBytes(kData + "/velloria-idle.desktop"));
  EXPECT_TRUE(WaitUntil([&] { return Watchers().size() == 1; })) << Watchers().size();
  // One watcher a session.
  EXPECT_EQ(CaptureOutput(program + " 2>&1; echo $?"),
            "velloria-idle: another one already watches this session (org.velloria.Grafitel.IdleWatcher)\n1\n");
  // Enabled again: the entry stays, no second watcher.
  EXPECT_EQ(CaptureOutput(program + " --enable 2>&1 >/dev/null; echo $?"), "0\n");

  EXPECT_EQ(CaptureOutput(program + " --disable 2>&1; echo $?"),
            "velloria-idle: off (" + config +
                "/autostart/velloria-idle.desktop removed)\n"
                "velloria-idle: this session's watcher ends now\n0\n");
  struct stat about;
  EXPECT_NE(stat((config + "/autostart/velloria-idle.desktop").c_str(), &about), 0);
  EXPECT_TRUE(WaitUntil([&] { return Watchers().empty(); }, 10000));
}

TEST(VelloriaIdle, SaysWhyItCannotWatch) {
  const std::string program = BinPath("velloria-idle");
  const std::string folder = MakeScratchFolder("velloria-idle");
  struct Case {
    std::string environment, options, said;
  } cases[] = {
      {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/none", "", "velloria-idle: no session bus"},
      {"", "--timeout 0", "velloria-idle: --timeout takes whole seconds from 1 to 86400"},
      {"", "--timeout 2x", "velloria-idle: --timeout takes whole seconds from 1 to 86400"},
      {"", "--enable --timeout 3", "velloria-idle: --enable and --disable take nothing else"},
      {"", "--frobnicate", "velloria-idle: unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    const std::string said = CaptureOutput(c.environment + " " + program + " " + c.options + " 2>&1; echo \" $?\"");
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.options << ": " << said;
    EXPECT_NE(said.find(c.options.empty() ? " 1\n" : " 2\n"), std::string::npos) << c.options << ": " << said;
  }
  EXPECT_EQ(CaptureOutput(program + " --help").rfind("usage: velloria-idle", 0), 0u);
}

}  // namespace
