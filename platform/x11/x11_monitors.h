// The monitors of an X screen, and which of them the programs treat as "the
// screen": the primary one.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A monitor in root-window coordinates.
struct MonitorRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool primary = false;
  // RandR: the monitor's name atom; Xinerama: the head's number + 1; the
  // screen alone: 1.
  std::uint64_t id = 1;
  std::string name = {};
};

// The monitors as the programs see them: each clipped to the screen, those
// wholly off it left out, and those that hold another whole (or lie where
// an earlier one lies), the primary first (the one marked primary, else
// the first) and marked so, the others in the server's order. The whole
// screen alone when none is left.
std::vector<MonitorRect> ScreenMonitors(const std::vector<MonitorRect>& monitors, int screenWidth, int screenHeight);
// The first of ScreenMonitors: the monitor the programs call the screen.
MonitorRect ChoosePrimaryMonitor(const std::vector<MonitorRect>& monitors, int screenWidth, int screenHeight);

// The server's monitors: RandR's (1.5 and later), Xinerama's heads where
// RandR lists fewer; empty when the server knows neither.
std::vector<MonitorRect> ListMonitors(::Display* display, Window root);

}  // namespace platform
