#include "tools/velloria_sketch/progress.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace {

// "1:05" or "1:02:03".
std::string Clock(long long seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

Progress::Progress(const std::string& what, long long total)
    : what_(what),
      total_(std::max(1LL, total)),
      terminal_(platform::StandardErrorIsTerminal()),
      start_(platform::MonotonicMilliseconds()) {}

void Progress::Update(long long done) {
  done = std::clamp(done, 0LL, total_);
  const int percent = static_cast<int>(done * 100 / total_);
  const std::uint32_t now = platform::MonotonicMilliseconds();
  const double elapsed = (now - start_) / 1000.0;
  // The time left at the pace so far (unknown until something is done).
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative
  const long long left = done > 0 ? static_cast<long long>(elapsed * (total_ - done) / done + 0.5) : -1;
  if (terminal_) {
    // At most five redraws a second, and at every new percent.
    if (percent != lastPercent_ || now - lastDrawn_ >= 200) {
      DrawBar(percent, left);
      lastPercent_ = percent;
      lastDrawn_ = now;
    }
    return;
  }
  // Every tenth passed gets its line, also when one step passes several.
  while (lastTenth_ < percent / 10) {
    const int tenth = ++lastTenth_;
    if (left >= 0 && tenth < 10)
      std::fprintf(stderr, "%s: %d %%, %s left\n", what_.c_str(), tenth * 10, Clock(left).c_str());
    else
      std::fprintf(stderr, "%s: %d %%\n", what_.c_str(), tenth * 10);
  }
}

void Progress::DrawBar(int percent, long long secondsLeft) {
  const std::string left = secondsLeft >= 0 ? Clock(secondsLeft) + " left" : "";
  const int columns = platform::StandardErrorColumns();
  // "what [####......] 42 %  1:05 left", the bar taking what the rest leaves.
  const int room = columns - 1 - static_cast<int>(what_.size()) - 3 - 7 - static_cast<int>(left.size());
  const int width = std::clamp(room, 0, 40);
  std::string bar(static_cast<std::size_t>(width), '.');
  std::fill_n(bar.begin(), width * percent / 100, '#');
  std::fprintf(stderr, "\r%s [%s] %3d %%  %s\033[K", what_.c_str(), bar.c_str(), percent, left.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::End() {
  if (terminal_ && drawn_) std::fputc('\n', stderr);
  drawn_ = false;
}
