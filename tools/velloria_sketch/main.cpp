// velloria-sketch: a photo in, through the renderer's own engine and without
// a display, the finished pencil sketch out as PNG, or the drawing as a
// video.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/bitmap.h"
#include "framework/bitmap_scale.h"
#include "platform/files.h"
#include "renderer/pencil_colors.h"
#include "renderer/random.h"
#include "renderer/sketch.h"
#include "renderer/sketch_levels.h"
#include "tools/common/image_io.h"
#include "tools/velloria_sketch/options.h"
#include "tools/velloria_sketch/output_kind.h"
#include "tools/velloria_sketch/playback.h"
#include "tools/velloria_sketch/png_frames.h"
#include "tools/velloria_sketch/tones.h"
#include "tools/velloria_sketch/video_encoder.h"
#include "tools/velloria_sketch/video_run.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the output's kind rules out before any work: 0 when nothing.
int CheckOutput(const Options& o, OutputKind kind) {
  if (kind == OutputKind::Unknown) {
    std::fprintf(stderr, "velloria-sketch: %s: cannot tell what to write; the extension says it: %s\n",
                 o.output.c_str(), SupportedExtensions());
    return 2;
  }
  if (kind == OutputKind::Png) return 0;
  if (o.icon || o.tones) {
    std::fprintf(stderr, "velloria-sketch: %s writes a .png, not .%s\n", o.icon ? "--icon" : "--tones",
                 OutputKindName(kind));
    return 2;
  }
  if (VideoEncoder::WantsEvenSides(kind) && o.width && (o.width % 2 || o.height % 2)) {
    std::fprintf(stderr, "velloria-sketch: --size %dx%d: .%s needs even sides\n", o.width, o.height,
                 OutputKindName(kind));
    return 2;
  }
  std::string error;
  if (!VideoEncoder::Available(kind, &error)) {
    std::fprintf(stderr, "velloria-sketch: %s: %s\n", o.output.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  Options o;
  std::string error;
  if (!Parse(argc, argv, &o, &error)) {
    std::fprintf(stderr, "velloria-sketch: %s\n\n%s", error.c_str(), kUsage);
    return 2;
  }
  const OutputKind kind = OutputKindOf(o.output);
  if (const int status = CheckOutput(o, kind)) return status;
  const bool video = kind != OutputKind::Png;

  OBitmap picture;
  if (!LoadPicture(o.input, OPhotoRequest(), &picture, &error)) {
    std::fprintf(stderr, "velloria-sketch: %s: %s\n", o.input.c_str(), error.c_str());
    return 1;
  }
  if (o.icon) {
    OBitmap square;
    const int side = std::min(picture.Width(), picture.Height());
    if (!square.Create(side, side, 0)) {
      std::fprintf(stderr, "velloria-sketch: %s: empty picture\n", o.input.c_str());
      return 1;
    }
    square.Draw(&picture, -(picture.Width() - side) / 2, -(picture.Height() - side) / 2);
    picture.Share(&square);
    o.width = o.height = 0;
  }
  if (!o.framesDir.empty() && !platform::MakeDirectories(o.framesDir)) {
    std::fprintf(stderr, "velloria-sketch: cannot create %s\n", o.framesDir.c_str());
    return 1;
  }
  RandomSeed(o.seeded ? o.seed : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));

  // The colour is drawn before preparation, whatever the pencil type.
  const int drawn = RandomBelow(kPencilColorCount);
  if (o.pencilType == 2) o.pencilColor = kPencilColors[drawn];

  OSketch sketch;
  auto start = std::chrono::steady_clock::now();
  PrepareSketch(sketch, &picture, o.contrast, nullptr);
  const double prepareMs = Since(start);
  if (o.width == 0) {
    o.width = sketch.width;
    o.height = sketch.height;
    // The engine's own size, made even where the video needs it.
    if (video && VideoEncoder::WantsEvenSides(kind)) o.width &= ~1, o.height &= ~1;
  }
  if (o.width == 0 || o.height == 0) {
    std::fprintf(stderr, "velloria-sketch: %s: empty picture\n", o.input.c_str());
    return 1;
  }
  OBitmap canvas;
  canvas.fillColor = kPaperColor;
  if (!canvas.Create(o.width, o.height, kPaperColor)) {
    std::fprintf(stderr, "velloria-sketch: cannot make a %dx%d canvas\n", o.width, o.height);
    return 1;
  }
  const int lines = sketch.lineCount;
  sketch.StartAnimation(o.speed, o.width, o.height);
  Playback playback(&sketch, &canvas, o.pencilType, o.pencilColor);
  PngFrames frames(o.framesDir, o.every);
  start = std::chrono::steady_clock::now();
  VideoTicks ticks;
  if (video) {
    const int status = WriteVideo({o.output, kind, o.speedup, o.fps, o.eraser}, &playback, canvas, &frames, &ticks);
    if (status) return status;
  } else {
    bool changed = false;
    for (bool more = true; more; ++ticks.drawing) {
      more = playback.DrawTick(&changed);
      if (!frames.Tick(canvas, !more)) return 1;
    }
    OBitmap icon;
    if (o.icon && !ScaleDownToFit(canvas, o.icon, o.icon, &icon)) {
      std::fprintf(stderr, "velloria-sketch: cannot scale to %d\n", o.icon);
      return 1;
    }
    if (o.tones) ReduceTones(o.icon ? icon : canvas, o.tones);
    if (!SavePng(o.icon ? icon : canvas, o.output, &error)) {
      std::fprintf(stderr, "velloria-sketch: cannot write %s: %s\n", o.output.c_str(), error.c_str());
      return 1;
    }
    for (bool more = o.eraser; more; ++ticks.eraser) {
      more = playback.EraseTick(&changed);
      if (!frames.Tick(canvas, !more)) return 1;
    }
  }
  const double renderMs = Since(start);
  if (o.stats) {
    std::printf("picture %dx%d, canvas %dx%d, contrast %d, speed %d\n", picture.Width(), picture.Height(), o.width,
                o.height, o.contrast, o.speed);
    std::printf("lines recorded: %d\n", lines);
    std::printf("preparation: %.1f ms\n", prepareMs);
    std::printf("animation: %d ticks (%.1f s at 10 ticks a second), %.1f ms %s, %.2f ms a tick\n", ticks.drawing,
                ticks.drawing / 10.0, renderMs, video ? "rendering and encoding" : "rendering",
                renderMs / std::max(1, ticks.drawing + ticks.eraser));
    if (o.eraser) std::printf("eraser: %d ticks\n", ticks.eraser);
    if (frames.Written()) std::printf("frames written: %d\n", frames.Written());
    if (video) std::printf("video: %lld frames at %d a second (%.2f s)\n", ticks.frames, o.fps, ticks.frames / double(o.fps));
  }
  return 0;
}
