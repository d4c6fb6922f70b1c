// Progress of long work on stderr: on a terminal a bar that redraws itself
// with the percentage and the time left, elsewhere (a log, a pipe) one line
// each time another tenth is done.
#pragma once

#include <cstdint>
#include <string>

class Progress {
 public:
  // `what` starts each report; `total` is the amount of work.
  Progress(const std::string& what, long long total);
  // `done` of the total is done.
  void Update(long long done);
  // Ends the bar's line (a terminal's next output starts on its own line).
  void End();

 private:
  void DrawBar(int percent, long long secondsLeft);

  std::string what_;
  long long total_;
  bool terminal_;
  std::uint32_t start_, lastDrawn_ = 0;
  int lastPercent_ = -1, lastTenth_ = 0;
  bool drawn_ = false;
};
