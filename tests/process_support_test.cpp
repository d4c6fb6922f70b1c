// The tests' own child processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace {

// A program that a test gives up on takes what it started with it: left
// running, that would hold the test's output open, and the test's runner
// would wait on it until its time limit.
TEST(ChildProcess, OneGivenUpOnGoesWithWhatItStarted) {
  const std::string pidFile = ScratchDir() + "/grandchild.pid";
  int grandchild = 0;
  {
    ChildProcess shell({"/bin/sh", "-c", "sleep 60 & echo $! > " + pidFile + "; wait"}, "/", {});
    ASSERT_TRUE(WaitUntil([&] {
      std::ifstream file(pidFile);
      const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      return !line.empty() && line.back() == '\n' && (grandchild = std::atoi(line.c_str())) > 0;
    }));
    EXPECT_EQ(shell.Wait(100), -1);
  }
  EXPECT_TRUE(WaitUntil([&] { return ProcessGone(grandchild); }, 5000)) << DescribeProcess(grandchild);
}

}  // namespace
