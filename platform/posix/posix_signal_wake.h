// Signals that reach a display through its wake pipe, which also wakes its
// wait: the termination signals (SIGTERM, SIGINT, SIGHUP) ask it to quit, a
// child's end (SIGCHLD) only wakes it. One pipe at a time gets them: the
// one that asked for them last.
#pragma once

#include <signal.h>

namespace platform {

// The pipe's write end `writeEnd` gets a byte for each termination signal
// from now on; `readEnd` is the same pipe's read end, by which its display
// knows it.
void SendTerminateSignalsTo(int readEnd, int writeEnd);
// The same for each child that ends, from now on.
void SendChildEndsTo(int readEnd, int writeEnd);
// The pipe read at `readEnd` is closing: no handler writes to it again.
void StopSendingSignalsTo(int readEnd);

// Empties the wake pipe read at `readEnd`; true when a termination signal
// wrote to it. `readable` says that a wait found bytes in it; otherwise the
// pipe is only read when a handler wrote since the last look.
bool DrainWakePipe(int readEnd, bool readable);

// Around a fork: the termination signals held back until the child has
// dropped our handlers, so that none reaches the child while it still has
// them (it would write the signal into our wake pipe and go on running).
// Hold before the fork; then the parent releases, the child drops.
sigset_t HoldTerminateSignals();
void ReleaseTerminateSignals(const sigset_t& before);
// In the child: the default actions back, then the signals released (one
// that came meanwhile ends the child as it would have ended the program).
void DropTerminateHandlers(const sigset_t& before);

}  // namespace platform
