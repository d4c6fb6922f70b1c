// What the Win32 display needs to know of the processes we started.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {
// The id of the first thread of a process started by StartCommandLine or
// StartProcess; 0 when we did not start it.
std::uint32_t PrimaryThreadOf(int pid);
// Handles of the processes we started, for a wait on their end: one that
// has ended already ends such a wait at once, so that an end that comes
// between a look and the wait is not missed.
std::vector<void*> StartedChildProcesses();
}  // namespace platform
