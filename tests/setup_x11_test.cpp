// The real settings program on a private Xvfb server, driven with xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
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
  usleep(1200000);
  PpmImage screen;
  ASSERT_TRUE(ReadScreen(server->Name(), &screen));
  platform::WritePpm(dir + "/settings-window.ppm", screen.width, screen.height, screen.pixels.data());
  // The title band's dark graphite at the window's top-left, paper below it.
  EXPECT_EQ(screen.pixels[static_cast<std::size_t>(209 + 5) * 1024 + 312 + 5], 0x3A3633u);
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

TEST_F(SetupOnX11, MissingSkinShowsTheMessageAndEndsWith255) {
  const std::string dir = ScratchDir() + "/setup-x11-no-skins";
  platform::MakeDirectories(dir);
  ChildProcess p({BinPath("velloria_setup")}, dir, {"DISPLAY=" + server->Name()});
  usleep(800000);
  EXPECT_TRUE(p.Running()) << "waits for the message to be dismissed";
  const std::string tree = CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -tree");
  EXPECT_NE(tree.find("MessageBox"), std::string::npos);
  ASSERT_EQ(X("xdotool mousemove 512 407 sleep 0.1 click 1"), 0);
  EXPECT_EQ(p.Wait(3000), 255);
  std::string saved;
  EXPECT_FALSE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
}

}  // namespace
