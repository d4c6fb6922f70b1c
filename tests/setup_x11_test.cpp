// The real settings program on a private Xvfb server, driven with xdotool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace {

class SetupOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new XvfbServer(1024, 768); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server->Running()); }
  int X(const std::string& command) { return RunOn(*server, command + " >/dev/null 2>&1"); }
  // True once a window whose name or class holds `name` is on the screen.
  bool Shown(const std::string& name) {
    return CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -tree").find(name) != std::string::npos;
  }
  bool WindowViewable() {
    return CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -name 'Velloria grafitel setup' 2>/dev/null")
               .find("IsViewable") != std::string::npos;
  }
  static XvfbServer* server;
};
XvfbServer* SetupOnX11::server = nullptr;

// The window opens centred: its client area starts at (312, 209).
std::string At(int x, int y) { return std::to_string(312 + x) + " " + std::to_string(209 + y); }

TEST_F(SetupOnX11, ClicksThenEscapeWriteTheSettings) {
  const std::string dir = ScratchDir() + "/setup-x11";
  platform::MakeDirectories(dir);
  symlink((std::string(VELLORIA_DATA_DIR) + "/sclps").c_str(), (dir + "/sclps").c_str());
  ChildProcess p({BinPath("velloria_setup")}, dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(WaitUntil([&] { return WindowViewable(); }));
  // Mapped comes before painted: the title band's dark graphite at the
  // window's top-left shows once the first paint is on the screen.
  PpmImage screen;
  const auto titleBand = [&] { return screen.pixels[static_cast<std::size_t>(209 + 5) * 1024 + 312 + 5]; };
  WaitUntil([&] { return ReadScreen(server->Name(), &screen) && titleBand() == 0x3A3633u; });
  ASSERT_EQ(screen.pixels.size(), 1024u * 768u);
  platform::WritePpm(dir + "/settings-window.ppm", screen.width, screen.height, screen.pixels.data());
  EXPECT_EQ(titleBand(), 0x3A3633u);
  // The last contrast box, the first speed box, "One colour", then a palette cell.
  for (const std::string& at : {At(330, 40), At(218, 80), At(35, 189), At(184 + 8 + 29 * 3, 114 + 11 + 29)}) {
    ASSERT_EQ(X("xdotool mousemove " + at + " sleep 0.15 click 1 sleep 0.15"), 0);
  }
  ASSERT_EQ(X("xdotool key Escape"), 0);
  ASSERT_EQ(p.Wait(5000), 0);
  std::string saved;
  ASSERT_TRUE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
  EXPECT_EQ(saved, "Contrast=31\r\nDrawSpeed=30\r\nPencilColor=16646144\r\nPencilType=1\r\n");
}

TEST_F(SetupOnX11, WindowDestroyedByAnotherProgramSavesAndEnds) {
  const std::string dir = ScratchDir() + "/setup-x11-destroyed";
  platform::MakeDirectories(dir);
  symlink((std::string(VELLORIA_DATA_DIR) + "/sclps").c_str(), (dir + "/sclps").c_str());
  ChildProcess p({BinPath("velloria_setup")}, dir, {"DISPLAY=" + server->Name()});
  int destroyed = 0;
  WaitUntil([&] { return (destroyed = DestroyWindowsOfClass(server->Name(), "OMainWindow")) != 0; });
  ASSERT_EQ(destroyed, 1);
  EXPECT_EQ(p.Wait(3000), 0);
  std::string saved;
  EXPECT_TRUE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
  EXPECT_NE(saved.find("DrawSpeed="), std::string::npos);
}

TEST_F(SetupOnX11, MissingSkinShowsTheMessageAndEndsWith255) {
  const std::string dir = ScratchDir() + "/setup-x11-no-skins";
  platform::MakeDirectories(dir);
  // Named as the data folder: a folder without skins would otherwise send
  // the program to the installed ones.
  ChildProcess p({BinPath("velloria_setup"), "--data", dir}, dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(WaitUntil([&] { return Shown("MessageBox"); }));
  EXPECT_TRUE(p.Running()) << "waits for the message to be dismissed";
  ASSERT_EQ(X("xdotool mousemove 512 407 sleep 0.1 click 1"), 0);
  EXPECT_EQ(p.Wait(3000), 255);
  std::string saved;
  EXPECT_FALSE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
}

// Where the settings file is something a plain save would break: the program
// writes what it can and, when nothing could be written, says so and ends
// with 1. (The read-only folder is in the settings file tests, as an
// ordinary user.)
TEST_F(SetupOnX11, SavingKeepsLinksModesAndSpecialFilesAndTellsAFailure) {
  const std::string saved = "Contrast=28\r\nDrawSpeed=100\r\nPencilColor=0\r\nPencilType=2\r\n";
  const std::string old = "DrawSpeed=100\r\n// a comment longer than the four lines that replace it, to be cut off\r\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& dir, const std::string& ini, const std::string& other)> make;
    int exitCode;
    mode_t type, mode;  // of what velloria.ini finally names afterwards
  };
  const Case cases[] = {
      {"link to a read-only file",
       [&](const std::string&, const std::string& ini, const std::string& other) {
         platform::WriteFileReplacing(other, old);
         chmod(other.c_str(), 0444);
         symlink(other.c_str(), ini.c_str());
       },
       0, S_IFREG, 0444},
      // A device that reads as empty, as /dev/null does.
      {"device",
       [](const std::string&, const std::string& ini, const std::string&) {
         mknod(ini.c_str(), S_IFCHR | 0644, makedev(1, 3));
       },
       1, S_IFCHR, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = ScratchDir() + "/setup-save-" + c.name;
    platform::MakeDirectories(dir);
    const std::string ini = dir + "/velloria.ini", other = ScratchDir() + "/setup-save-target.ini";
    const std::string errors = ScratchDir() + "/setup-save-errors.txt";
    symlink((std::string(VELLORIA_DATA_DIR) + "/sclps").c_str(), (dir + "/sclps").c_str());
    c.make(dir, ini, other);
    struct stat st;
    if (c.type == S_IFCHR && lstat(ini.c_str(), &st) != 0) {
      std::printf("no device node could be made here; the device case is left out\n");
      continue;
    }
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>" + errors, "sh"};
    argv.push_back(BinPath("velloria_setup"));
    ChildProcess p(argv, dir, {"DISPLAY=" + server->Name()});
    ASSERT_TRUE(WaitUntil([&] { return WindowViewable() || !p.Running(); }))
        << CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -tree");
    // Escape until the program has gone or tells why it cannot save.
    ASSERT_TRUE(WaitUntil([&] {
      X("xdotool mousemove " + At(200, 200) + " key Escape");
      return WaitUntil([&] { return !p.Running() || Shown("MessageBox"); }, 1000);
    }));
    std::string told;
    if (c.exitCode != 0) {
      ASSERT_TRUE(Shown("MessageBox"));
      ASSERT_EQ(X("xdotool mousemove 512 407 sleep 0.1 click 1"), 0);
    }
    EXPECT_EQ(p.Wait(10000), c.exitCode);
    platform::ReadWholeFile(errors, &told);
    if (c.exitCode != 0) {
      EXPECT_NE(told.find("velloria.ini"), std::string::npos) << told;
    }
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (S_ISREG(st.st_mode)) {
      std::string bytes;
      platform::ReadWholeFile(ini, &bytes);
      EXPECT_EQ(bytes, saved);
    }
  }
}

}  // namespace
