// The monitors of an X screen, and which of them the programs treat as "the
// screen": the primary one.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace platform {

// A monitor in root-window coordinates.
struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool primary = false;
};

// The primary monitor among `monitors`, clipped to the screen: the one
// marked primary, else the first; monitors wholly off the screen do not
// count. The whole screen when none is left.
MonitorRect ChoosePrimaryMonitor(const std::vector<MonitorRect>& monitors, int screenWidth, int screenHeight);

// The server's monitors: RandR's (1.5 and later), Xinerama's heads where
// RandR lists none; empty when the server knows neither.
std::vector<MonitorRect> ListMonitors(::Display* display, Window root);

}  // namespace platform
