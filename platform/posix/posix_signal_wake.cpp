#include "platform/posix/posix_signal_wake.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform {
namespace {

int g_wakePipe[2] = {-1, -1};
// Set by the handlers once their byte is in the pipe.
volatile sig_atomic_t g_written = 0;

// Bytes in the wake pipe: a termination signal asks to quit, a child's end
// only wakes the wait.
constexpr char kQuitByte = 'q';
constexpr char kChildByte = 'c';

// Puts `byte` in the wake pipe from a signal handler. The code the signal
// interrupted may be about to read errno, which a failed write would change.
void WriteWakeByte(char byte) {
  const int saved = errno;
  ssize_t ignored = write(g_wakePipe[1], &byte, 1);
  (void)ignored;
  g_written = 1;
  errno = saved;
}

void OnTerminateSignal(int) { WriteWakeByte(kQuitByte); }
void OnChildSignal(int) { WriteWakeByte(kChildByte); }

// Points the handlers at the pipe and gives `signals` to `handler`.
void HandleSignals(int readEnd, int writeEnd, void (*handler)(int), int flags, std::initializer_list<int> signals) {
  g_wakePipe[0] = readEnd;
  g_wakePipe[1] = writeEnd;
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  for (int signal : signals) sigaction(signal, &sa, nullptr);
}

}  // namespace

void SendTerminateSignalsTo(int readEnd, int writeEnd) {
  HandleSignals(readEnd, writeEnd, OnTerminateSignal, 0, {SIGTERM, SIGINT, SIGHUP});
}

void SendChildEndsTo(int readEnd, int writeEnd) {
  HandleSignals(readEnd, writeEnd, OnChildSignal, SA_RESTART | SA_NOCLDSTOP, {SIGCHLD});
}

void StopSendingSignalsTo(int readEnd) {
  if (g_wakePipe[0] == readEnd) g_wakePipe[0] = g_wakePipe[1] = -1;
}

bool DrainWakePipe(int readEnd, bool readable) {
  const bool ours = g_wakePipe[0] == readEnd;
  const bool signalled = ours && g_written;
  if (!signalled && !readable) return false;
  if (signalled) g_written = 0;
  bool quit = false;
  char buf[16];
  ssize_t n;
  while ((n = read(readEnd, buf, sizeof buf)) > 0) {
    // Bytes left in a pipe whose display no longer owns the signals mean nothing.
    if (!ours) continue;
    for (ssize_t i = 0; i < n; ++i) quit = quit || buf[i] == kQuitByte;
  }
  return quit;
}

sigset_t HoldTerminateSignals() {
  sigset_t hold, before;
  sigemptyset(&hold);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&hold, signal);
  pthread_sigmask(SIG_BLOCK, &hold, &before);
  return before;
}

void ReleaseTerminateSignals(const sigset_t& before) { pthread_sigmask(SIG_SETMASK, &before, nullptr); }

void DropTerminateHandlers(const sigset_t& before) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
  ReleaseTerminateSignals(before);
}

}  // namespace platform
