// The renderer's picture reader on Windows, where it works on a thread (no
// helper process): the thread is gone from the process once End() returns,
// so the program never ends while the thread still runs its own exit.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

// Before the system's headers, whose macros rename the display's members.
#include "renderer/picture_reader.h"

#include <windows.h>

#include <tlhelp32.h>

namespace {

std::set<DWORD> ThreadsOfThisProcess() {
  std::set<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(entry.th32ThreadID);
  CloseHandle(snapshot);
  return ids;
}

// Threads in `now` that `before` did not have.
int NewThreads(const std::set<DWORD>& before, const std::set<DWORD>& now) {
  int count = 0;
  for (DWORD id : now) count += before.count(id) == 0;
  return count;
}

TEST(ReaderThread, AnIdleThreadIsGoneOnceEndReturns) {
  // Several rounds: the thread's own exit is quick, and one round may see
  // it gone by chance.
  for (int round = 0; round < 20; ++round) {
    const std::set<DWORD> before = ThreadsOfThisProcess();
    ASSERT_FALSE(before.empty());
    OPictureReader reader;
    reader.StartScan({}, "");
    OPictureScan scan;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!reader.TakeScan(&scan) && std::chrono::steady_clock::now() < until) reader.WaitForAnswer(100);
    ASSERT_EQ(NewThreads(before, ThreadsOfThisProcess()), 1) << "round " << round << ": no reader thread";
    reader.End();
    EXPECT_EQ(NewThreads(before, ThreadsOfThisProcess()), 0) << "round " << round << ": the thread is still there";
  }
}

}  // namespace
