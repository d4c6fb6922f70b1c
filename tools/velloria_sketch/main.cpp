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

// Milliseconds on the steady clock, which a change of the system time cannot turn negative.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the output's kind rules out before any work: 0 when nothing.
int CheckOutput(const Options& o, OutputKind kind) {
  // Status 2 marks a command line that cannot be carried out, 1 an encoder that is not available
  // here.
  if (kind == OutputKind::Unknown) {
    std::fprintf(stderr, "velloria-sketch: %s: cannot tell what to write; the extension says it: %s\n",
                 o.output.c_str(), SupportedExtensions());
    return 2;
  }
  if (kind == OutputKind::Png) return 0;
  // Only WritePng scales icons and reduces tones, so a video refuses both options instead of
  // ignoring them.
  if (o.icon || o.tones) {
    std::fprintf(stderr, "velloria-sketch: %s writes a .png, not .%s\n", o.icon ? "--icon" : "--tones",
                 OutputKindName(kind));
    return 2;
  }
  // A width of 0 means that --size was not given; Prepare then settles the size.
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

// The picture to sketch: the photo, or for an icon its centred square.
int LoadInput(Options& o, OBitmap* picture) {
  std::string error;
  if (!LoadPicture(o.input, OPhotoRequest(), picture, &error)) {
    std::fprintf(stderr, "velloria-sketch: %s: %s\n", o.input.c_str(), error.c_str());
    return 1;
  }
  if (!o.icon) return 0;
  OBitmap square;
  const int side = std::min(picture->Width(), picture->Height());
  if (!square.Create(side, side, 0)) {
    std::fprintf(stderr, "velloria-sketch: %s: empty picture\n", o.input.c_str());
    return 1;
  }
  // Negative offsets push the surplus off both edges: a 640x480 picture gives a side of 480 and an
  // x offset of -80, so 80 columns go on the left and 80 on the right.
  square.Draw(picture, -(picture->Width() - side) / 2, -(picture->Height() - side) / 2);
  picture->Share(&square);
  // An icon drops any --size, which was meant for the whole picture; Prepare picks a canvas size
  // for the square.
  o.width = o.height = 0;
  return 0;
}

// What the run measured, for --stats.
struct Figures {
  int lines = 0;
  double prepareMs = 0, renderMs = 0;
  VideoTicks ticks;
};

// The picture's shape fitted into the full-HD screen a video is made for,
// with even sides.
void FitIntoFullHd(int width, int height, int* fittedWidth, int* fittedHeight) {
  // The smaller ratio keeps both sides on the screen: 4000x3000 gives min(0.48, 0.36), so
  // 1440x1080. Small pictures are enlarged: 640x480 scales by 2.25 to the same size. A very long
  // picture gets at least 16 on its short side, at the cost of its exact shape: 10000x50 becomes
  // 1920x16, not 1920x10.
  const double scale = std::min(1920.0 / width, 1080.0 / height);
  // NOLINTNEXTLINE(bugprone-incorrect-roundings): sides are never negative
  auto even = [](double side) { return std::max(16, 2 * static_cast<int>(side / 2 + 0.5)); };
  *fittedWidth = std::min(1920, even(width * scale));
  *fittedHeight = std::min(1080, even(height * scale));
}

// Prepares the sketch and settles the canvas size when --size did not give
// one: a video's screen (the picture fitted into 1920x1080), else the
// engine's own.
int Prepare(Options& o, OutputKind kind, const OBitmap& picture, OSketch* sketch, Figures* figures) {
  // Seeding comes before the first random number is drawn, so that --seed governs the pencil
  // colour as well as the preparation.
  RandomSeed(o.seeded ? o.seed : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  // The colour is drawn before preparation, whatever the pencil type.
  const int drawn = RandomBelow(kPencilColorCount);
  // Type 2 is the random pencil. The draw above happens for the other types too, so one seed hands
  // the preparation the same random numbers whichever pencil is chosen.
  if (o.pencilType == 2) o.pencilColor = kPencilColors[drawn];
  const auto start = std::chrono::steady_clock::now();
  PrepareSketch(*sketch, &picture, o.contrast, nullptr);
  figures->prepareMs = Since(start);
  figures->lines = sketch->lineCount;
  if (o.width == 0 && VideoEncoder::WantsEvenSides(kind) && picture.Width() > 0 && picture.Height() > 0) {
    // The size is stored in the options themselves, where Draw and PrintStats read it later.
    FitIntoFullHd(picture.Width(), picture.Height(), &o.width, &o.height);
  } else if (o.width == 0) {
    // The engine's size is known only after PrepareSketch has run.
    o.width = sketch->width;
    o.height = sketch->height;
  }
  if (o.width == 0 || o.height == 0) {
    std::fprintf(stderr, "velloria-sketch: %s: empty picture\n", o.input.c_str());
    return 1;
  }
  return 0;
}

// The finished sketch as a PNG (or an icon), with the drawing's and the
// eraser's frames around it.
int WritePng(const Options& o, Playback& playback, OBitmap& canvas, PngFrames& frames, VideoTicks* ticks) {
  bool changed = false;
  // The last tick, which draws nothing, is counted too: three drawing ticks and the closing one
  // make 4. That closing tick forces a frame, so the finished sketch is among the frames whatever
  // --every says.
  for (bool more = true; more; ++ticks->drawing) {
    more = playback.DrawTick(&changed);
    if (!frames.Tick(canvas, !more)) return 1;
  }
  OBitmap icon;
  if (o.icon && !ScaleDownToFit(canvas, o.icon, o.icon, &icon)) {
    std::fprintf(stderr, "velloria-sketch: cannot scale to %d\n", o.icon);
    return 1;
  }
  // Tones are reduced after scaling, so the limit holds for the pixels that are saved. Without
  // --icon this works on the canvas itself, and the eraser then starts from the reduced picture.
  if (o.tones) ReduceTones(o.icon ? icon : canvas, o.tones);
  std::string error;
  // The sketch must be saved before the eraser loop, which rubs out this same canvas.
  if (!SavePng(o.icon ? icon : canvas, o.output, &error)) {
    std::fprintf(stderr, "velloria-sketch: cannot write %s: %s\n", o.output.c_str(), error.c_str());
    return 1;
  }
  // Without --eraser the body never runs and the eraser's count stays 0.
  for (bool more = o.eraser; more; ++ticks->eraser) {
    more = playback.EraseTick(&changed);
    if (!frames.Tick(canvas, !more)) return 1;
  }
  return 0;
}

// Plays the prepared sketch onto a canvas of paper into the output.
int Draw(const Options& o, OutputKind kind, OSketch& sketch, PngFrames& frames, Figures* figures) {
  OBitmap canvas;
  canvas.fillColor = kPaperColor;
  if (!canvas.Create(o.width, o.height, kPaperColor)) {
    std::fprintf(stderr, "velloria-sketch: cannot make a %dx%d canvas\n", o.width, o.height);
    return 1;
  }
  sketch.StartAnimation(o.speed, o.width, o.height);
  // Playback relies on an animation already started for this canvas size, hence the call before
  // it. It keeps pointers to the sketch and the canvas, so both must outlive it.
  Playback playback(&sketch, &canvas, o.pencilType, o.pencilColor);
  const auto start = std::chrono::steady_clock::now();
  const int status = kind == OutputKind::Png ? WritePng(o, playback, canvas, frames, &figures->ticks)
                                             : WriteVideo({o.output, kind, o.speedup, o.fps, o.eraser}, &playback,
                                                          canvas, &frames, &figures->ticks);
  // The time includes writing the output and any frames, not just drawing, and is recorded even
  // when writing failed.
  figures->renderMs = Since(start);
  return status;
}

void PrintStats(const Options& o, OutputKind kind, const OBitmap& picture, const Figures& f, int framesWritten) {
  const bool video = kind != OutputKind::Png;
  std::printf("picture %dx%d, canvas %dx%d, contrast %d, speed %d\n", picture.Width(), picture.Height(), o.width,
              o.height, o.contrast, o.speed);
  std::printf("lines recorded: %d\n", f.lines);
  std::printf("preparation: %.1f ms\n", f.prepareMs);
  // 85 ticks print as 8.5 s, the pace without --speedup. The average divides by the eraser's ticks
  // as well, since the measured time covers both phases; at least 1 avoids a division by zero.
  std::printf("animation: %d ticks (%.1f s at 10 ticks a second), %.1f ms %s, %.2f ms a tick\n", f.ticks.drawing,
              f.ticks.drawing / 10.0, f.renderMs, video ? "rendering and encoding" : "rendering",
              f.renderMs / std::max(1, f.ticks.drawing + f.ticks.eraser));
  if (o.eraser) std::printf("eraser: %d ticks\n", f.ticks.eraser);
  if (framesWritten) std::printf("frames written: %d\n", framesWritten);
  if (video)
    std::printf("video: %lld frames at %d a second (%.2f s)\n", f.ticks.frames, o.fps, f.ticks.frames / double(o.fps));
}

}  // namespace

int main(int argc, char** argv) {
  // This scan runs before parsing, so help and version work even when the rest of the command line
  // is wrong. It looks at every argument, also one standing where an option's value would be.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--version")) {
      std::puts("velloria-sketch " VELLORIA_VERSION);
      return 0;
    }
  }
  Options o;
  std::string error;
  if (!Parse(argc, argv, &o, &error)) {
    std::fprintf(stderr, "velloria-sketch: %s; see --help\n", error.c_str());
    return 2;
  }
  const OutputKind kind = OutputKindOf(o.output);
  // The output is checked before the picture is loaded, so a wrong extension or a missing encoder
  // costs no work.
  if (const int status = CheckOutput(o, kind)) return status;
  OBitmap picture;
  if (const int status = LoadInput(o, &picture)) return status;
  // Creating the directory now makes a bad path fail before the long preparation.
  if (!o.framesDir.empty() && !platform::MakeDirectories(o.framesDir)) {
    std::fprintf(stderr, "velloria-sketch: cannot create %s\n", o.framesDir.c_str());
    return 1;
  }
  OSketch sketch;
  Figures figures;
  if (const int status = Prepare(o, kind, picture, &sketch, &figures)) return status;
  // Made here rather than in Draw because the statistics ask it for its count afterwards.
  PngFrames frames(o.framesDir, o.every);
  if (const int status = Draw(o, kind, sketch, frames, &figures)) return status;
  if (o.stats) PrintStats(o, kind, picture, figures, frames.Written());
  return 0;
}
