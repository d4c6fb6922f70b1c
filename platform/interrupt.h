// Ctrl-C and the usual requests to stop (SIGINT, SIGTERM, SIGHUP) turned into
// a flag that long work looks at between its steps, so that it ends cleanly
// (its half-made files removed) instead of dying mid-write.
#pragma once

namespace platform {

// From now on those signals set the flag instead of ending the program.
void CatchInterrupts();
// The signal that asked us to stop, or 0 while none has.
int InterruptSignal();

}  // namespace platform
