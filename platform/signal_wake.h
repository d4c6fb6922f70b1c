// Termination signals (SIGTERM, SIGINT, SIGHUP) that ask a display to quit
// through its wake pipe, which also wakes its wait. One display at a time
// owns them: the one that asked for them last.
#pragma once

namespace platform {

// The pipe's write end `writeEnd` gets a byte for each signal from now on;
// `readEnd` is the same pipe's read end, by which its display knows it.
void SendTerminateSignalsTo(int readEnd, int writeEnd);

// Empties the wake pipe read at `readEnd`; true when a termination signal
// wrote to it. `readable` says that a wait found bytes in it; otherwise the
// pipe is only read when a handler wrote since the last look.
bool DrainWakePipe(int readEnd, bool readable);

}  // namespace platform
