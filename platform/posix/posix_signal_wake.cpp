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

constexpr char kQuitByte = 'q';

void OnTerminateSignal(int) {
  const int saved = errno;
  char byte = kQuitByte;
  ssize_t ignored = write(g_wakePipe[1], &byte, 1);
  (void)ignored;
  g_written = 1;
  errno = saved;
}

}  // namespace

void SendTerminateSignalsTo(int readEnd, int writeEnd) {
  g_wakePipe[0] = readEnd;
  g_wakePipe[1] = writeEnd;
  struct sigaction sa = {};
  sa.sa_handler = OnTerminateSignal;
  sigemptyset(&sa.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &sa, nullptr);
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
