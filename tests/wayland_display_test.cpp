// The Wayland display object itself, in this process, on a private
// headless sway.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends.h"
#include "tests/support/headless_sway.h"

namespace {

// A termination signal after the display's end writes nowhere: not into
// whatever file took the descriptor number of its wake pipe.
TEST(WaylandDisplay, ASignalAfterItsEndWritesIntoNoOtherFile) {
  HeadlessSway sway(320, 240);
  ASSERT_EQ(sway.Failure(), "");
  for (const std::string& variable : sway.Environment()) {
    const std::size_t equals = variable.find('=');
    setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
  }
  auto display = platform::CreateWaylandDisplay();
  ASSERT_TRUE(display) << "no Wayland display";
  display->QuitOnTerminateSignal();
  display.reset();
  // Every free descriptor number below 256 becomes the write end of one
  // pipe, so that a handler writing to a number that went with the display
  // writes into it.
  int later[2];
  ASSERT_EQ(pipe2(later, O_CLOEXEC | O_NONBLOCK), 0);
  std::vector<int> copies;
  for (int fd = 3; fd < 256; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && dup2(later[1], fd) == fd) copies.push_back(fd);
  raise(SIGTERM);
  char byte;
  EXPECT_EQ(read(later[0], &byte, 1), -1) << "the handler wrote into a pipe the display never had";
  for (int fd : copies) close(fd);
  close(later[0]);
  close(later[1]);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
}

}  // namespace
