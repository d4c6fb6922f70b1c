// velloria-intro: draws the intro picture, the program's name written in
// pencil on paper, and packs it as a clip file.
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/bitmap.h"
#include "framework/clip_writer.h"
#include "renderer/pencil_colors.h"
#include "renderer/random.h"
#include "renderer/sketch.h"
#include "renderer/sketch_levels.h"
#include "tools/common/image_io.h"

namespace {

void Centred(OBitmap& b, const char* text, int y, int points, int flags, const char* face) {
  std::strncpy(textStyle.faceName, face, sizeof textStyle.faceName - 1);
  textStyle.pointSize = points;
  textStyle.styleFlags = flags;
  textStyle.textColor = 0x000000;
  textStyle.backColor = 0xFFFFFF;
  int w = 0, h = 0;
  b.TextExtent(text, &w, &h);
  b.DrawText(text, (b.Width() - w) / 2, y);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !std::strcmp(argv[1], "--help")) {
    std::fputs("usage: velloria-intro OUT.clp [--png]\n\nDraws the intro picture: the name in pencil on paper.\n",
               argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  // The lettering, black on white, then drawn over by the sketch engine.
  OBitmap lettering;
  lettering.Create(640, 240, 0xFFFFFF);
  Centred(lettering, "Velloria", 18, 66, 2, "Liberation Serif");
  Centred(lettering, "Grafitel", 112, 66, 2, "Liberation Serif");
  OSketch sketch;
  RandomSeed(20261215);
  PrepareSketch(sketch, &lettering, 32, nullptr);
  sketch.StartAnimation(100, lettering.Width(), lettering.Height());
  while (sketch.StepAnimation()) {
  }
  OBitmap intro;
  intro.Create(lettering.Width(), lettering.Height(), kPaperColor);
  OSketch::RenderGraphite(&sketch, &intro, kPaperColor);
  // The corner pixel is the colour key: blank paper lets the canvas show.
  OClipWriter writer;
  writer.AddRawImage(intro, false);
  if (!writer.Save(argv[1])) {
    std::fprintf(stderr, "velloria-intro: cannot write %s\n", argv[1]);
    return 1;
  }
  SavePng(intro, std::string(argv[1]) + ".png");
  return 0;
}
