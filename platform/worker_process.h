// A helper process that does blocking work (reading files) for a program
// whose own thread must never block: requests and answers are messages of
// bytes over a socket. A helper stuck in the kernel (a read from a stalled
// network share) holds up neither the program's thread nor its exit: it is
// a process of its own, ended with the program where the kernel allows.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

class WorkerProcess {
 public:
  // What the helper does with each request: the answer to send back.
  using Serve = std::function<std::string(const std::string& request)>;

  WorkerProcess() = default;
  // Ends the helper without waiting for it.
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // Starts the helper, a copy of this process that answers each request
  // with `serve`; false where the system has no such processes (Windows) or
  // none can be started. Call before this process starts threads.
  bool Start(const Serve& serve);
  // Sends a request (never blocks: what the socket does not take at once
  // goes with the next call).
  bool Send(const std::string& request);
  // The next whole answer, if one has arrived (never blocks).
  bool Receive(std::string* answer);
  // Waits up to `ms` milliseconds for more of an answer to arrive.
  void Wait(int ms);
  // False once the helper has gone (it ended, or the socket failed).
  bool Alive() const { return fd_ >= 0; }
  // Ends the helper: reaped when it goes within a few milliseconds; one
  // stuck in the kernel is left to end when the kernel lets it.
  void End();

 private:
  void Pump();  // moves what it can of the outgoing and incoming bytes
  int fd_ = -1, pid_ = -1;
  std::string outgoing_, incoming_;
};

}  // namespace platform
