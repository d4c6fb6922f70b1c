// The fixture of a suite of tests on a private Xvfb server of the given
// size: started once for the suite, ended after it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

template <int Width, int Height>
class OnXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<XvfbServer>(Width, Height); }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override { ASSERT_TRUE(server->Running()) << "Xvfb did not start"; }

  // A shell command run on the server, its output dropped; its exit status.
  static int X(const std::string& command) { return RunOn(*server, command + " >/dev/null 2>&1"); }
  // Every window of the server, as xwininfo lists them.
  static std::string WindowTree() { return CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -tree"); }
  // Moves the pointer with xdotool; true once the server has it there.
  static bool MovePointer(int x, int y) {
    return X("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)) == 0 &&
           WaitUntil([&] { return PointerIsAt(server->Name(), x, y); });
  }

  inline static std::unique_ptr<XvfbServer> server;
};
