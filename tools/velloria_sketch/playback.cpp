/*
 * Plays a started sketch, then its eraser, onto one canvas. The constructor fixes the shades, the
 * centred placement and the brush; each tick advances the animation or the eraser and collects the
 * changed rectangles, whose absence means nothing changed. The counting methods run the same steps
 * on copies.
 */
#include "tools/velloria_sketch/playback.h"

#include "renderer/pencil_colors.h"
#include "renderer/random.h"

Playback::Playback(OSketch* sketch, OBitmap* canvas, int pencilType, int pencilColor)
    : sketch_(sketch), canvas_(canvas) {
  if (pencilType == 0)
    OSketch::GraphiteShades(kPaperColor, shades_);
  else
    OSketch::ColoredShades(pencilColor, kPaperColor, shades_);
  // A 600x400 sketch on an 800x600 canvas sits at 100, 100.
  placement_ = {sketch->width, sketch->height, (canvas->Width() - sketch->width) / 2,
                (canvas->Height() - sketch->height) / 2};
  BuildEraser(brush_, 35);
  erased_.Reset(canvas->Width(), canvas->Height());
}

int Playback::CountDrawingTicks() const {
  OSketch copy(*sketch_);
  // Starts at 1 to count the final step, which returns false.
  int ticks = 1;
  while (copy.StepAnimation()) ++ticks;
  return ticks;
}

int Playback::CountEraserTicks() const {
  // The eraser's path depends on the sketch's place and the random draws,
  // not on the canvas's pixels: a canvas of paper takes as many ticks.
  OBitmap paper;
  if (!paper.Create(canvas_->Width(), canvas_->Height(), kPaperColor)) return 0;
  // The trial run draws from the shared generator, so its state is put back for the real one.
  const std::uint32_t random = randomState;
  OEraser eraser;
  int ticks = 1;
  while (Transition(eraser, &paper, placement_, brush_, OPaper{})) ++ticks;
  randomState = random;
  return ticks;
}

std::vector<int> Playback::DrawingColors() const {
  std::vector<int> colors{kPaperColor};
  for (const auto& s : shades_) colors.push_back(s[2] << 16 | s[1] << 8 | s[0]);
  return colors;
}

bool Playback::DrawTick(bool* changed) {
  const bool more = sketch_->StepAnimation();
  rects_.clear();
  sketch_->changed.Take(&rects_);
  OSketch::Render(sketch_, canvas_, shades_, &rects_);
  *changed = !rects_.empty();
  return more;
}

bool Playback::EraseTick(bool* changed) {
  const bool more = Transition(eraser_, canvas_, placement_, brush_, OPaper{}, &erased_);
  rects_.clear();
  erased_.Take(&rects_);
  *changed = !rects_.empty();
  return more;
}
