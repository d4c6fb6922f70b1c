// What the tools need to know about the terminal they report to.
#pragma once

namespace platform {

// Whether standard error is a terminal (where a progress bar can redraw itself).
bool StandardErrorIsTerminal();
// The width of that terminal in columns (80 when it cannot tell).
int StandardErrorColumns();

}  // namespace platform
