// The animation's ticks on a video's frame clock. Each state of the canvas
// stays on screen from its tick until the next, and frame i shows what is on
// screen at i / fps seconds: at 10 ticks and 30 frames a second each tick
// fills three frames; played faster than the frame rate, some ticks fill
// none.
#pragma once

class FrameClock {
 public:
  FrameClock(int ticksPerSecond, int fps) : ticksPerSecond_(ticksPerSecond), fps_(fps) {}

  // The canvas now on screen stays there for `ticks` ticks: the number of
  // frames that show it.
  long long Show(long long ticks) {
    const long long before = FramesBefore(ticks_);
    ticks_ += ticks;
    return FramesBefore(ticks_) - before;
  }
  // The frames of everything shown so far.
  long long Frames() const { return FramesBefore(ticks_); }
  // The frames of an animation of `ticks` ticks in all.
  long long FramesBefore(long long ticks) const { return (ticks * fps_ + ticksPerSecond_ - 1) / ticksPerSecond_; }

 private:
  int ticksPerSecond_, fps_;
  long long ticks_ = 0;
};
