// A video of the drawing: the canvas after every tick at the screen saver's
// pace (10 ticks a second, times the speed-up), the finished sketch held
// 2 s, then the eraser when asked; with progress on stderr, and stopped
// cleanly by Ctrl-C.
#pragma once

#include <string>

#include "tools/velloria_sketch/output_kind.h"
#include "tools/velloria_sketch/playback.h"
#include "tools/velloria_sketch/png_frames.h"

struct VideoRequest {
  std::string path;
  OutputKind kind;
  int speedup = 1, fps = 30;
  bool eraser = false;
};

struct VideoTicks {
  int drawing = 0, eraser = 0;
  long long frames = 0;
};

// The exit status: 0 when the file is in place, 1 when it could not be
// written, 128 + the signal when interrupted (nothing is left behind but
// for 0).
int WriteVideo(const VideoRequest& request, Playback* playback, const OBitmap& canvas, PngFrames* frames,
               VideoTicks* ticks);
