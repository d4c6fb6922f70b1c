#include "tools/velloria_sketch/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/bitmap.h"
#include "framework/settings.h"
#include "renderer/pencil_option.h"

const char kUsage[] =
    "usage: velloria-sketch [options] PICTURE OUT\n"
    "\n"
    "Turns a photo (JPEG, PNG, or the first image of a .clp) into a pencil\n"
    "sketch, drawn by the screen saver's own engine. OUT's extension says what\n"
    "is written: .png the finished sketch; .mp4 (H.264), .webm (VP9) or .gif\n"
    "the drawing as the screen saver shows it, stroke by stroke, with the\n"
    "finished sketch held 2 s at the end.\n"
    "\n"
    "  --size WxH          the screen size (default: the size the engine scales the\n"
    "                      picture to while preparing it; --stats prints it);\n"
    "                      even for .mp4 and .webm\n"
    "  --contrast N        24..32 preparation levels (default 28)\n"
    "  --speed N           30..100 lines per tick at the start (default 70)\n"
    "  --pencil P          graphite, random (default), or a colour RRGGBB\n"
    "  --seed N            the random seed (default: the clock)\n"
    "  --frames DIR        write the canvas as DIR/frame-NNNNN.png every --every ticks\n"
    "  --every N           ticks between two frames (default 10)\n"
    "  --eraser            after the sketch, run the eraser transition over it\n"
    "                      (written as frames too when --frames is given, and\n"
    "                      played at the end of a video)\n"
    "  --speedup N         play a video N times faster than the screen saver's\n"
    "                      10 ticks a second (1..100, default 1)\n"
    "  --fps N             a video's frames a second (1..120, default 30)\n"
    "  --stats             print lines recorded and preparation and rendering times\n"
    "  --icon N            sketch the picture's centred square and write it scaled\n"
    "                      down to N x N (an application icon; .png only)\n"
    "  --tones N           2..256: keep N tones from the darkest stroke to the\n"
    "                      paper (16 makes a 16-colour icon; .png only)\n";

namespace {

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

}  // namespace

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
      if (!(v = value("--contrast")) || !ParseInt(v, kContrastSetting.low, kContrastSetting.high, &o->contrast))
        return *error = "--contrast wants " + kContrastSetting.RangeText(), false;
    } else if (a == "--speed") {
      if (!(v = value("--speed")) || !ParseInt(v, kDrawSpeedSetting.low, kDrawSpeedSetting.high, &o->speed))
        return *error = "--speed wants " + kDrawSpeedSetting.RangeText(), false;
    } else if (a == "--icon") {
      if (!(v = value("--icon")) || !ParseInt(v, 16, 1024, &o->icon)) return *error = "--icon wants a size 16..1024", false;
    } else if (a == "--tones") {
      if (!(v = value("--tones")) || !ParseInt(v, 2, 256, &o->tones)) return *error = "--tones wants 2..256", false;
    } else if (a == "--every") {
      if (!(v = value("--every")) || !ParseInt(v, 1, 100000, &o->every)) return *error = "--every wants a count", false;
    } else if (a == "--speedup") {
      if (!(v = value("--speedup")) || !ParseInt(v, 1, 100, &o->speedup)) return *error = "--speedup wants 1..100", false;
    } else if (a == "--fps") {
      if (!(v = value("--fps")) || !ParseInt(v, 1, 120, &o->fps)) return *error = "--fps wants 1..120", false;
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
