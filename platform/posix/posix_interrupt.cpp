/*
 * Keeps the number of the latest SIGINT, SIGTERM or SIGHUP for the program to poll, with 0 until
 * one is caught.
 */
#include "platform/interrupt.h"

#include <signal.h>

#include <initializer_list>

namespace platform {

namespace {
volatile sig_atomic_t caught = 0;

void Remember(int signal) { caught = signal; }
}  // namespace

void CatchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = Remember;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

int InterruptSignal() { return caught; }

}  // namespace platform
