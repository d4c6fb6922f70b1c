/*
 * Reads the command line into an Options object. Parse hands a table of options to the shared
 * reader; each entry checks its value and stores it through a pointer into that object, answering
 * with an empty string for success or with the message to show. Arguments that are not options
 * become the picture and then the output file. Whatever the reader reports is turned into one
 * error text, which the caller prints.
 */
#include "tools/velloria_sketch/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/bitmap.h"
#include "framework/option_table.h"
#include "framework/settings.h"
#include "renderer/pencil_option.h"

// The ranges and defaults here are plain text. The parser takes its contrast and speed limits from
// the settings and its defaults from Options, so a change there has to be repeated here.
const char kUsage[] =
    "usage: velloria-sketch [options] PICTURE OUT\n"
    "\n"
    "Turns a photo (JPEG, PNG, HEIC, AVIF, WebP, or the first image of a .clp)\n"
    "into a pencil\n"
    "sketch, drawn by the screen saver's own engine. OUT's extension says what\n"
    "is written: .png the finished sketch; .mp4 (H.264), .webm (VP9) or .gif\n"
    "the drawing as the screen saver shows it, stroke by stroke, with the\n"
    "finished sketch held 2 s at the end.\n"
    "\n"
    "  --size WxH          the screen size, even for .mp4 and .webm (default: for\n"
    "                      .mp4 and .webm the picture fitted into 1920x1080 with\n"
    "                      even sides; else the size the engine scales the\n"
    "                      picture to while preparing it; --stats prints it)\n"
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
    "                      paper (16 makes a 16-colour icon; .png only)\n"
    "  --version           print the version and end\n";

namespace {

// "WxH" with nothing after it.
bool ParseSize(const char* text, int* width, int* height) {
  // %n stores how many characters were consumed and does not add to sscanf's result. "640x480px"
  // reads two numbers but stops at 7 of 9 characters, so it is refused. The sides are compared
  // only once both have been read.
  int used = -1;
  return std::sscanf(text, "%dx%d%n", width, height, &used) == 2 && used == static_cast<int>(std::strlen(text)) &&
         *width >= 16 && *height >= 16 && *width <= kLargestPictureSide && *height <= kLargestPictureSide;
}

// Digits only, within 32 bits.
bool ParseSeed(const char* text, unsigned* seed) {
  // Without this test an empty value would pass the loop and become seed 0.
  if (!*text) return false;
  // strtoull alone would accept leading blanks and a sign, and wrap "-1" round to a huge number.
  // The cast is needed because isdigit is undefined for negative char values.
  for (const char* c = text; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
  // refuse a good seed.
  errno = 0;
  const unsigned long long v = std::strtoull(text, nullptr, 10);
  // 4294967296 still fits the 64-bit result, so the second test is the one that refuses it.
  if (errno == ERANGE || v > 0xFFFFFFFFull) return false;
  *seed = static_cast<unsigned>(v);
  return true;
}

// A number option: refused with `refusal` when it is out of range or missing.
OOption Number(const char* name, int low, int high, int* value, const std::string& refusal) {
  // The lambda copies its captures because it runs after this function has returned; what `value`
  // points to must still exist then.
  return {{name},
          true,
          [=](const char* v) { return ParseIntInRange(v, low, high, value) ? std::string() : refusal; },
          refusal};
}

OOption Flag(const char* name, bool* on) {
  return {{name}, false, [on](const char*) {
            *on = true;
            return std::string();
          }};
}

// An option whose value `accepted` checks, refused as "NAME wants WHAT, not VALUE".
OOption Checked(const char* name, const char* wants, std::function<bool(const char*)> accepted) {
  // The check is copied into the option, and the message is built only on refusal: "--size wants
  // WxH, each 16..16384, not 8x8".
  return {{name}, true, [=](const char* v) {
            return accepted(v) ? std::string() : std::string(name) + " wants " + wants + ", not " + v;
          }};
}

// The entries keep pointers into `o`, so the table must not be used after that object is gone.
std::vector<OOption> Table(Options* o) {
  const std::string contrast = kContrastSetting.RangeText(), speed = kDrawSpeedSetting.RangeText();
  return {
      Checked("--size", "WxH, each 16..16384", [o](const char* v) { return ParseSize(v, &o->width, &o->height); }),
      Number("--contrast", kContrastSetting.low, kContrastSetting.high, &o->contrast, "--contrast wants " + contrast),
      Number("--speed", kDrawSpeedSetting.low, kDrawSpeedSetting.high, &o->speed, "--speed wants " + speed),
      Number("--icon", 16, 1024, &o->icon, "--icon wants a size 16..1024"),
      Number("--tones", 2, 256, &o->tones, "--tones wants 2..256"),
      Number("--every", 1, 100000, &o->every, "--every wants a count"),
      Number("--speedup", 1, 100, &o->speedup, "--speedup wants 1..100"),
      Number("--fps", 1, 120, &o->fps, "--fps wants 1..120"),
      Checked("--pencil", "graphite, random or RRGGBB",
              [o](const char* v) { return ParsePencilOption(v, &o->pencilType, &o->pencilColor); }),
      Checked("--seed", "a number 0..4294967295", [o](const char* v) { return o->seeded = ParseSeed(v, &o->seed); }),
      {{"--frames"},
       true,
       [o](const char* v) {
         // Any text is accepted here; main creates the directory later. An empty one means that no
         // frames are written.
         o->framesDir = v;
         return std::string();
       }},
      Flag("--eraser", &o->eraser),
      Flag("--stats", &o->stats),
  };
}

}  // namespace

bool Parse(int argc, char** argv, Options* o, std::string* error) {
  // Values are stored while the arguments are read, so after a failure `o` may be partly filled
  // and should not be used.
  const OOptionsRead read = ReadOptions(argc, argv, {}, Table(o), [o](const std::string& a) {
    if (o->input.empty()) {
      o->input = a;
    } else if (o->output.empty()) {
      o->output = a;
    } else {
      return std::string("too many arguments");
    }
    return std::string();
  });
  switch (read.outcome) {
    case OOptionsRead::Outcome::Done:
    case OOptionsRead::Outcome::Help:  // --help and --version are read before
    case OOptionsRead::Outcome::Version: break;
    // The comma stores the message first and then yields false as the result.
    case OOptionsRead::Outcome::Unknown: return *error = "unknown option " + read.argument, false;
    case OOptionsRead::Outcome::NoValue: return *error = read.argument + " needs a value", false;
    case OOptionsRead::Outcome::Refused: return *error = read.message, false;
  }
  // The output is filled only after the input, so this one test catches a missing picture too.
  if (o->output.empty()) return *error = "a picture and an output file are needed", false;
  return true;
}
