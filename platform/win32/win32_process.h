// What the Win32 display needs to know of the processes we started.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {
// The id of the first thread of a process started by StartCommandLine or
// StartProcess; 0 when we did not start it.
std::uint32_t PrimaryThreadOf(int pid);
// Handles of the processes we started that are still running.
std::vector<void*> RunningChildProcesses();
}  // namespace platform
