// Windows has no fork: Start says that no helper started, and the caller
// does the work its own way.
#include "platform/worker_process.h"

namespace platform {

WorkerProcess::~WorkerProcess() = default;
bool WorkerProcess::Start(const Serve&) { return false; }
bool WorkerProcess::Send(const std::string&) { return false; }
bool WorkerProcess::Receive(std::string*) { return false; }
void WorkerProcess::Wait(int) {}
void WorkerProcess::Pump() {}
void WorkerProcess::End() {}

}  // namespace platform
