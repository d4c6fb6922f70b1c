/*
 * Polls every 50 ms against a steady clock, so a change of the system time cannot stretch or cut
 * the wait.
 */
#include "tests/support/wait.h"

#include <unistd.h>

#include <chrono>

bool WaitUntil(const std::function<bool()>& condition, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (condition()) return true;
    // The deadline is checked after the condition, so even with 0 ms it is looked at once.
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(50000);
  }
}

bool WaitUntilAll(const std::vector<Awaited>& conditions, int ms, std::string* missing) {
  return WaitUntil(
      [&] {
        missing->clear();
        for (const Awaited& c : conditions)
          if (!c.holds()) *missing += (missing->empty() ? "" : ", ") + c.name;
        return missing->empty();
      },
      ms);
}
