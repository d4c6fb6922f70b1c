#include "platform/worker_process.h"

#ifdef _WIN32

namespace platform {

WorkerProcess::~WorkerProcess() = default;
bool WorkerProcess::Start(const Serve&) { return false; }
bool WorkerProcess::Send(const std::string&) { return false; }
bool WorkerProcess::Receive(std::string*) { return false; }
void WorkerProcess::Wait(int) {}
void WorkerProcess::Pump() {}
void WorkerProcess::End() {}

}  // namespace platform

#else

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix/posix_signal_wake.h"

namespace platform {

namespace {

// Messages: a 4-byte length (little-endian), then that many bytes.
std::string Framed(const std::string& body) {
  std::string out(4, '\0');
  const std::uint32_t n = static_cast<std::uint32_t>(body.size());
  // Lowest byte first: a body of 300 bytes gets the head 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + body;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // 0 means that the other end has closed, so a message cut short counts as failed.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The helper's life: requests in, answers out, until the program goes.
[[noreturn]] void ServeRequests(int fd, const WorkerProcess::Serve& serve) {
  for (;;) {
    unsigned char head[4];
    if (!ReadAll(fd, reinterpret_cast<char*>(head), 4)) _exit(0);
    const std::uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
    std::string request(n, '\0');
    if (!ReadAll(fd, &request[0], n) || !WriteAll(fd, Framed(serve(request)))) _exit(0);
  }
}

}  // namespace

WorkerProcess::~WorkerProcess() { End(); }

bool WorkerProcess::Start(const Serve& serve) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  const pid_t parent = ::getpid();
  const sigset_t mask = HoldTerminateSignals();
  const pid_t pid = ::fork();
  if (pid != 0) ReleaseTerminateSignals(mask);
  if (pid < 0) {
    ::close(pair[0]);
    ::close(pair[1]);
    return false;
  }
  if (pid == 0) {
    // The helper keeps only its end of the socket and the standard streams:
    // the program's display connection must close when the program ends.
    if (::dup2(pair[1], 3) < 0) _exit(0);
    if (::close_range(4, ~0U, 0) != 0)
      for (int fd = 4, last = static_cast<int>(::sysconf(_SC_OPEN_MAX)); fd < last && fd < 65536; ++fd) ::close(fd);
    // Ended with the program; the program's signal handlers are not its own.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) _exit(0);
    ::signal(SIGCHLD, SIG_DFL);
    DropTerminateHandlers(mask);
    ServeRequests(3, serve);
  }
  ::close(pair[1]);
  fd_ = pair[0];
  pid_ = pid;
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool WorkerProcess::Send(const std::string& request) {
  if (fd_ < 0) return false;
  // Queued behind what is still unsent, so that frames never interleave. A true result means
  // queued, not delivered.
  outgoing_ += Framed(request);
  Pump();
  return fd_ >= 0;
}

bool WorkerProcess::Receive(std::string* answer) {
  Pump();
  if (incoming_.size() < 4) return false;
  const auto* head = reinterpret_cast<const unsigned char*>(incoming_.data());
  const std::uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
  if (incoming_.size() - 4 < n) return false;
  answer->assign(incoming_, 4, n);
  incoming_.erase(0, 4 + static_cast<std::size_t>(n));
  // An answer may be a whole picture: its room is not kept for the next.
  if (incoming_.empty()) std::string().swap(incoming_);
  return true;
}

void WorkerProcess::Wait(int ms) {
  if (fd_ < 0) return;
  // POLLOUT is asked for only with bytes to send; a socket with room is writable at once and would
  // cut the wait short.
  pollfd p{fd_, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
  ::poll(&p, 1, ms);
  Pump();
}

void WorkerProcess::Pump() {
  while (fd_ >= 0 && !outgoing_.empty()) {
    const ssize_t n = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return End();
    outgoing_.erase(0, static_cast<std::size_t>(n));
  }
  char buffer[65536];
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return End();
    incoming_.append(buffer, static_cast<std::size_t>(n));
  }
}

void WorkerProcess::End() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    // Gone at once where the kernel lets it go; a helper stuck in a read
    // it cannot leave is not waited for.
    ::kill(pid_, SIGKILL);
    // waitpid gives 0 while the helper still runs, so this takes about 50 ms at most.
    for (int tries = 0; tries < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++tries) ::usleep(1000);
  }
  pid_ = -1;
}

}  // namespace platform

#endif
