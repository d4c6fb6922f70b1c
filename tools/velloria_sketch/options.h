// velloria-sketch's command line.
#pragma once

#include <string>

extern const char kUsage[];

struct Options {
  std::string input, output, framesDir;
  int width = 0, height = 0;
  int contrast = 28, speed = 70, every = 10, icon = 0, tones = 0;
  int pencilType = 2, pencilColor = 0;
  unsigned seed = 0;
  bool seeded = false, eraser = false, stats = false;
  // The video's pace: ticks a second are 10 x speedup.
  int speedup = 1, fps = 30;
};

// False with `error` for a command line that is not understood.
bool Parse(int argc, char** argv, Options* o, std::string* error);
