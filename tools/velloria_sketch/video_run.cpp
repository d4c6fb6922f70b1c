/*
 * Plays a drawing tick by tick into a video file. Each tick advances the playback, offers the
 * canvas to the PNG frames, then goes through the clock, which turns ticks into a number of video
 * frames, to the encoder. Failures and interrupts in the loops meet in one exit that discards the
 * unfinished file, and only a successful Finish puts it in place.
 */
#include "tools/velloria_sketch/video_run.h"

#include <cstdio>

#include "platform/interrupt.h"
#include "tools/velloria_sketch/frame_clock.h"
#include "tools/velloria_sketch/progress.h"
#include "tools/velloria_sketch/video_encoder.h"

namespace {

constexpr int kScreenSaverTicksPerSecond = 10;
constexpr int kHoldSeconds = 2;

int Failed(const VideoRequest& r, const std::string& error) {
  std::fprintf(stderr, "velloria-sketch: %s: %s\n", r.path.c_str(), error.c_str());
  return 1;
}

}  // namespace

int WriteVideo(const VideoRequest& r, Playback* playback, const OBitmap& canvas, PngFrames* frames, VideoTicks* ticks) {
  const int ticksPerSecond = kScreenSaverTicksPerSecond * r.speedup;
  FrameClock clock(ticksPerSecond, r.fps);
  const int drawingTicks = playback->CountDrawingTicks();
  const int eraserTicks = r.eraser ? playback->CountEraserTicks() : 0;
  // Counted in ticks, so the speed-up is multiplied in: at 3 times the speed, 30 ticks a second,
  // the hold is 60 ticks and still lasts 2 s.
  const long long holdTicks = static_cast<long long>(kHoldSeconds) * ticksPerSecond;

  const std::vector<int> colors = playback->DrawingColors();
  VideoFormat format;
  format.kind = r.kind;
  format.width = canvas.Width();
  format.height = canvas.Height();
  format.fps = r.fps;
  format.colors = colors.data();
  format.colorCount = static_cast<int>(colors.size());
  platform::CatchInterrupts();
  VideoEncoder encoder;
  std::string error;
  if (!encoder.Open(r.path, format, &error)) return Failed(r, error);

  Progress progress("velloria-sketch: " + r.path, clock.FramesBefore(drawingTicks + holdTicks + eraserTicks));
  // Shows the canvas for `ticksShown` ticks; false when the file cannot be
  // written or the user asked us to stop.
  auto show = [&](bool changed, long long ticksShown) {
    // A tick may bring no new frame at a high speed-up, but the encoder is called all the same,
    // since it has to remember that the canvas changed.
    if (!encoder.Show(canvas, changed, clock.Show(ticksShown), &error)) return false;
    progress.Update(clock.Frames());
    return platform::InterruptSignal() == 0;
  };
  auto stopped = [&](const char* why = nullptr) {
    if (why) error = why;
    progress.End();
    encoder.Discard();
    // A signal outranks any error text: SIGINT, which is 2, gives status 130.
    if (const int signal = platform::InterruptSignal()) {
      std::fprintf(stderr, "velloria-sketch: interrupted; %s not written\n", r.path.c_str());
      return 128 + signal;
    }
    return Failed(r, error);
  };

  bool more = true, changed = false;
  while (more) {
    more = playback->DrawTick(&changed);
    ++ticks->drawing;
    if (!frames->Tick(canvas, !more)) return stopped("the --frames files cannot be written");
    if (!show(changed, 1)) return stopped();
  }
  // Nothing is drawn during the hold, so the encoder can lengthen the frame it is holding instead
  // of encoding another.
  if (!show(false, holdTicks)) return stopped();
  for (more = r.eraser; more;) {
    more = playback->EraseTick(&changed);
    ++ticks->eraser;
    if (!frames->Tick(canvas, !more)) return stopped("the --frames files cannot be written");
    if (!show(changed, 1)) return stopped();
  }
  progress.End();
  ticks->frames = clock.Frames();
  if (!encoder.Finish(&error)) return Failed(r, error);
  return 0;
}
