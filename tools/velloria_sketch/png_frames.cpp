/*
 * Counts ticks and saves every N-th canvas, numbering the files in sequence.
 */
#include "tools/velloria_sketch/png_frames.h"

#include <cstdio>

#include "tools/common/image_io.h"

bool PngFrames::Tick(const OBitmap& canvas, bool force) {
  ++ticks_;
  // With every_ at 10, calls 10 and 20 write; a forced call writes too.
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
