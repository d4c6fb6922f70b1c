// What the tools need to know about the terminal they report to.
#pragma once

namespace platform {

// Whether standard error is a terminal (where a progress bar can redraw itself).
bool StandardErrorIsTerminal();
// The width of that terminal in columns (80 when it cannot tell).
int StandardErrorColumns();

}  // namespace platform

namespace platform {
// Goes on apart from the terminal it was started from: a session of its
// own, which the terminal's hang-up and Ctrl-C no longer reach, standard
// input and output on /dev/null, and standard error too unless it is the
// terminal.
void LeaveTerminal();
}  // namespace platform
