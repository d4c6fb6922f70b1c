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
#include "setup/richtext/scroll_text.h"
#include "tools/common/image_io.h"

namespace {

// The lettering, set with the rich-text view: centred italic serif.
void Letter(OBitmap& b) {
  TextStyle style;
  style.textColor = 0x000000;
  style.backColor = 0xFFFFFF;
  style.styleFlags = TextStyle::kItalic;
  style.pointSize = 66;
  std::strcpy(style.faceName, "Liberation Serif");
  AScrollText view(&style, 0, 0, b.Width(), b.Height(), "", Center, false, 0);
  view.Layout("Velloria \nGrafitel ", Center);
  view.Render();
  b.Draw(view.bitmap, 0, 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::puts("velloria-intro " VELLORIA_VERSION);
    return 0;
  }
  if (argc != 2 || !std::strcmp(argv[1], "--help")) {
    std::fputs("usage: velloria-intro OUT.clp [--png]\n\nDraws the intro picture: the name in pencil on paper.\n",
               argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  // The lettering, black on white, then drawn over by the sketch engine.
  OBitmap lettering;
  lettering.Create(640, 240, 0xFFFFFF);
  Letter(lettering);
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
  if (std::string error; !writer.Save(argv[1], &error)) {
    std::fprintf(stderr, "velloria-intro: cannot write %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  SavePng(intro, std::string(argv[1]) + ".png");
  return 0;
}
