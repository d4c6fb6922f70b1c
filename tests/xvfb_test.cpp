// The test support's private X servers: each suite must talk to its own.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb.h"

namespace {

// Servers started at the same moment (as test programs run side by side
// start them) must end up on different displays, each answered by the
// server that was started for it: the screen sizes tell them apart.
TEST(XvfbServer, ServersStartedAtOnceEachAnswerOnTheirOwnDisplay) {
  constexpr int kServers = 3;
  std::vector<std::unique_ptr<XvfbServer>> servers(kServers);
  std::vector<std::thread> starters;
  for (int i = 0; i < kServers; ++i)
    starters.emplace_back([&servers, i] { servers[i] = std::make_unique<XvfbServer>(320 + 16 * i, 240); });
  for (std::thread& t : starters) t.join();
  std::set<std::string> names;
  for (int i = 0; i < kServers; ++i) {
    SCOPED_TRACE("server " + std::to_string(i));
    ASSERT_TRUE(servers[i]->Running());
    names.insert(servers[i]->Name());
    const std::string info = CaptureOutput("DISPLAY=" + servers[i]->Name() + " xdpyinfo 2>&1");
    EXPECT_NE(info.find("dimensions:    " + std::to_string(320 + 16 * i) + "x240 pixels"), std::string::npos)
        << servers[i]->Name() << ":\n"
        << info;
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kServers));
}

// Short-lived clients come and go while others connect, as a test's probes
// do around the program it starts: none may be turned away.
TEST(XvfbServer, AcceptsEveryClientWhileOthersComeAndGo) {
  XvfbServer server(320, 240);
  ASSERT_TRUE(server.Running());
  constexpr int kClients = 3, kConnections = 40;
  int refused[kClients] = {};
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&server, &refused, i] {
      for (int k = 0; k < kConnections; ++k)
        if (RunOn(server, "xdpyinfo >/dev/null 2>&1") != 0) ++refused[i];
    });
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(refused[0] + refused[1] + refused[2], 0) << "of " << kClients * kConnections << " connections";
}

}  // namespace
