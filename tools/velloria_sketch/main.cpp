// velloria-sketch: a photo in, the finished pencil sketch out as PNG, through
// the renderer's own engine and without a display.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/bitmap.h"
#include "framework/bitmap_scale.h"
#include "platform/files.h"
#include "renderer/eraser.h"
#include "renderer/pencil_colors.h"
#include "renderer/pencil_option.h"
#include "renderer/random.h"
#include "renderer/sketch.h"
#include "renderer/sketch_levels.h"
#include "tools/common/image_io.h"

namespace {

const char kUsage[] =
    "usage: velloria-sketch [options] PICTURE OUT.png\n"
    "\n"
    "Turns a photo (JPEG, PNG, or the first image of a .clp) into the finished\n"
    "pencil sketch, drawn by the screen saver's own engine.\n"
    "\n"
    "  --size WxH          the screen size (default: the size the engine scales the\n"
    "                      picture to while preparing it; --stats prints it)\n"
    "  --contrast N        24..32 preparation levels (default 28)\n"
    "  --speed N           30..100 lines per tick at the start (default 70)\n"
    "  --pencil P          graphite, random (default), or a colour RRGGBB\n"
    "  --seed N            the random seed (default: the clock)\n"
    "  --frames DIR        write the canvas as DIR/frame-NNNNN.png every --every ticks\n"
    "  --every N           ticks between two frames (default 10)\n"
    "  --eraser            after the sketch, run the eraser transition over it\n"
    "                      (written as frames too when --frames is given)\n"
    "  --stats             print lines recorded and preparation and rendering times\n"
    "  --icon N            sketch the picture's centred square and write it scaled\n"
    "                      down to N x N (an application icon)\n"
    "  --tones N           2..256: keep N tones from the darkest stroke to the\n"
    "                      paper (16 makes a 16-colour icon)\n";

struct Options {
  std::string input, output, framesDir;
  int width = 0, height = 0;
  int contrast = 28, speed = 70, every = 10, icon = 0, tones = 0;
  int pencilType = 2, pencilColor = 0;
  unsigned seed = 0;
  bool seeded = false, eraser = false, stats = false;
};

bool ParseInt(const char* text, int lo, int hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// "WxH" with nothing after it.
bool ParseSize(const char* text, int* width, int* height) {
  int used = -1;
  return std::sscanf(text, "%dx%d%n", width, height, &used) == 2 && used == static_cast<int>(std::strlen(text)) &&
         *width >= 16 && *height >= 16 && *width <= kLargestPictureSide && *height <= kLargestPictureSide;
}

// Digits only, within 32 bits.
bool ParseSeed(const char* text, unsigned* seed) {
  if (!*text) return false;
  for (const char* c = text; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  errno = 0;
  const unsigned long long v = std::strtoull(text, nullptr, 10);
  if (errno == ERANGE || v > 0xFFFFFFFFull) return false;
  *seed = static_cast<unsigned>(v);
  return true;
}

bool Parse(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        *error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    const char* v = nullptr;
    if (a == "--size") {
      if (!(v = value("--size"))) return false;
      if (!ParseSize(v, &o->width, &o->height)) return *error = std::string("--size wants WxH, each 16..16384, not ") + v, false;
    } else if (a == "--contrast") {
      if (!(v = value("--contrast")) || !ParseInt(v, 24, 32, &o->contrast)) return *error = "--contrast wants 24..32", false;
    } else if (a == "--speed") {
      if (!(v = value("--speed")) || !ParseInt(v, 30, 100, &o->speed)) return *error = "--speed wants 30..100", false;
    } else if (a == "--icon") {
      if (!(v = value("--icon")) || !ParseInt(v, 16, 1024, &o->icon)) return *error = "--icon wants a size 16..1024", false;
    } else if (a == "--tones") {
      if (!(v = value("--tones")) || !ParseInt(v, 2, 256, &o->tones)) return *error = "--tones wants 2..256", false;
    } else if (a == "--every") {
      if (!(v = value("--every")) || !ParseInt(v, 1, 100000, &o->every)) return *error = "--every wants a count", false;
    } else if (a == "--pencil") {
      if (!(v = value("--pencil"))) return false;
      if (!ParsePencilOption(v, &o->pencilType, &o->pencilColor))
        return *error = std::string("--pencil wants graphite, random or RRGGBB, not ") + v, false;
    } else if (a == "--seed") {
      if (!(v = value("--seed"))) return false;
      if (!ParseSeed(v, &o->seed)) return *error = std::string("--seed wants a number 0..4294967295, not ") + v, false;
      o->seeded = true;
    } else if (a == "--frames") {
      if (!(v = value("--frames"))) return false;
      o->framesDir = v;
    } else if (a == "--eraser") {
      o->eraser = true;
    } else if (a == "--stats") {
      o->stats = true;
    } else if (!a.empty() && a[0] == '-') {
      return *error = "unknown option " + a, false;
    } else if (o->input.empty()) {
      o->input = a;
    } else if (o->output.empty()) {
      o->output = a;
    } else {
      return *error = "too many arguments", false;
    }
  }
  if (o->output.empty()) return *error = "a picture and an output file are needed", false;
  return true;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

class FrameWriter {
 public:
  FrameWriter(const Options& o) : dir_(o.framesDir), every_(o.every) {}
  // Writes the canvas on every N-th call (and when forced).
  bool Tick(const OBitmap& canvas, bool force = false) {
    ++ticks_;
    if (dir_.empty() || (!force && ticks_ % every_ != 0)) return true;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", written_++);
    std::string error;
    if (!SavePng(canvas, dir_ + name, &error)) {
      std::fprintf(stderr, "velloria-sketch: cannot write %s%s: %s\n", dir_.c_str(), name, error.c_str());
      return false;
    }
    return true;
  }
  int Written() const { return written_; }

 private:
  std::string dir_;
  int every_;
  int ticks_ = 0, written_ = 0;
};

// Puts every pixel on one of `tones` evenly spaced steps from the darkest
// pixel's colour to the paper, by its brightness: a sketch keeps its look
// with a small palette.
void ReduceTones(OBitmap& bitmap, int tones) {
  auto brightness = [](const std::uint8_t* p) { return p[0] * 114 + p[1] * 587 + p[2] * 299; };
  int darkest = brightness(bitmap.Row(0)), lightest = darkest;
  std::uint8_t ink[3] = {};
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
      const int b = brightness(p);
      if (b <= darkest) darkest = b, std::copy(p, p + 3, ink);
      lightest = std::max(lightest, b);
    }
  }
  const std::uint8_t paper[3] = {kPaperColor & 0xFF, (kPaperColor >> 8) & 0xFF, (kPaperColor >> 16) & 0xFF};
  const int span = std::max(1, lightest - darkest);
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* p = bitmap.Row(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
      const int step = ((brightness(p) - darkest) * (tones - 1) + span / 2) / span;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(ink[c] + (paper[c] - ink[c]) * step / (tones - 1));
    }
  }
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
  }
  if (o.width == 0) {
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
  FrameWriter frames(o);
  start = std::chrono::steady_clock::now();
  int ticks = 0;
  auto render = [&] {
    if (o.pencilType == 0) OSketch::RenderGraphite(&sketch, &canvas, kPaperColor);
    else OSketch::RenderColored(&sketch, &canvas, o.pencilColor, kPaperColor);
  };
  for (bool more = true; more;) {
    more = sketch.StepAnimation();
    render();
    ++ticks;
    if (!frames.Tick(canvas, !more)) return 1;
  }
  const double renderMs = Since(start);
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
  int eraserTicks = 0;
  if (o.eraser) {
    OSketchPlacement at{sketch.width, sketch.height, (o.width - sketch.width) / 2, (o.height - sketch.height) / 2};
    std::uint8_t brush[kBrushSize * kBrushSize];
    BuildEraser(brush, 35);
    OEraser eraser;
    for (bool more = true; more; ++eraserTicks) {
      more = Transition(eraser, &canvas, at, brush, OPaper{});
      if (!frames.Tick(canvas, !more)) return 1;
    }
  }
  if (o.stats) {
    std::printf("picture %dx%d, canvas %dx%d, contrast %d, speed %d\n", picture.Width(), picture.Height(), o.width,
                o.height, o.contrast, o.speed);
    std::printf("lines recorded: %d\n", lines);
    std::printf("preparation: %.1f ms\n", prepareMs);
    std::printf("animation: %d ticks (%.1f s at 10 ticks a second), %.1f ms rendering, %.2f ms a tick\n", ticks,
                ticks / 10.0, renderMs, renderMs / std::max(1, ticks));
    if (o.eraser) std::printf("eraser: %d ticks\n", eraserTicks);
    if (frames.Written()) std::printf("frames written: %d\n", frames.Written());
  }
  return 0;
}
