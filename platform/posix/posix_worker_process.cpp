#include "platform/worker_process.h"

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

#include "platform/heap.h"
#include "platform/posix/posix_signal_wake.h"

namespace platform {

namespace {

// Messages: a 4-byte length (little-endian), then that many bytes.
constexpr std::size_t kHeadBytes = 4;

std::string Head(std::size_t bodyBytes) {
  std::string out(kHeadBytes, '\0');
  const std::uint32_t n = static_cast<std::uint32_t>(bodyBytes);
  for (std::size_t i = 0; i < kHeadBytes; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return out;
}

// The length of a message, from its head.
std::size_t BodyBytes(const char* bytes) {
  const auto* head = reinterpret_cast<const unsigned char*>(bytes);
  return head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::size_t>(head[3]) << 24);
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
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
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The helper's life: requests in, answers out, until the program goes. An
// answer (a whole picture) goes without a framed copy of it, and what its
// making left free in the heap goes back to the system: the helper holds
// little between requests.
[[noreturn]] void ServeRequests(int fd, const WorkerProcess::Serve& serve) {
  for (;;) {
    std::string request(kHeadBytes, '\0');
    if (!ReadAll(fd, &request[0], kHeadBytes)) _exit(0);
    request.assign(BodyBytes(request.data()), '\0');
    if (!ReadAll(fd, &request[0], request.size())) _exit(0);
    {
      const std::string answer = serve(request);
      if (!WriteAll(fd, Head(answer.size())) || !WriteAll(fd, answer)) _exit(0);
    }
    GiveFreeHeapBack();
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
  outgoing_ += Head(request.size());
  outgoing_ += request;
  Pump();
  return fd_ >= 0;
}

bool WorkerProcess::Receive(std::string* answer) {
  Pump();
  if (incoming_.size() < kHeadBytes) return false;
  const std::size_t n = BodyBytes(incoming_.data());
  if (incoming_.size() - kHeadBytes < n) return false;
  if (incoming_.size() == kHeadBytes + n) {
    // The answer alone (a whole picture, maybe): moved, not copied, and its
    // room not kept for the next.
    incoming_.erase(0, kHeadBytes);
    answer->swap(incoming_);
    std::string().swap(incoming_);
    return true;
  }
  answer->assign(incoming_, kHeadBytes, n);
  incoming_.erase(0, kHeadBytes + n);
  return true;
}

void WorkerProcess::Wait(int ms) {
  if (fd_ < 0) return;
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
    // Room for the whole of a long answer at once, not grown by doubling
    // as it comes in.
    if (incoming_.empty() && static_cast<std::size_t>(n) >= kHeadBytes)
      incoming_.reserve(kHeadBytes + BodyBytes(buffer));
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
    for (int tries = 0; tries < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++tries) ::usleep(1000);
  }
  pid_ = -1;
}

}  // namespace platform
