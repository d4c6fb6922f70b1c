// The drawing played onto a canvas tick by tick as the screen saver plays it
// (the strokes of each tick painted in the pencil's colours), then, when
// asked, the eraser rubbing it out.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/bitmap.h"
#include "renderer/changed_area.h"
#include "renderer/eraser.h"
#include "renderer/sketch.h"

class Playback {
 public:
  // `sketch` has started its animation for the canvas's size; the canvas is
  // paper.
  Playback(OSketch* sketch, OBitmap* canvas, int pencilType, int pencilColor);

  // The ticks the drawing and the eraser take, counted by playing them on
  // copies: nothing here changes, the random generator included.
  int CountDrawingTicks() const;
  int CountEraserTicks() const;
  // Every colour the drawing puts on the canvas (0xRRGGBB, some repeated).
  std::vector<int> DrawingColors() const;

  // One tick of the drawing; false on the last one (which draws nothing).
  // `changed` says whether the canvas changed.
  bool DrawTick(bool* changed);
  // One tick of the eraser; false on the last one.
  bool EraseTick(bool* changed);

 private:
  OSketch* sketch_;
  OBitmap* canvas_;
  std::uint8_t shades_[256][3];
  OSketchPlacement placement_;
  std::vector<ORect> rects_;
  std::uint8_t brush_[kBrushSize * kBrushSize];
  OEraser eraser_;
  OChangedArea erased_;
};
