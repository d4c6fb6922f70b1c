// The eraser transition between two sketches: a soft round eraser zigzags
// across the sketch on the canvas, then the area fades to paper.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/bitmap.h"
#include "renderer/changed_area.h"

constexpr int kBrushSize = 30;

// Where the sketch being erased lies on the canvas.
struct OSketchPlacement {
  int sketchWidth = 0, sketchHeight = 0, sketchLeft = 0, sketchTop = 0;
};

// The transition state, kept from one transition to the next.
struct OEraser {
  static constexpr int kRubbingOut = 0;
  static constexpr int kFading = 2;
  int eraserPhase = kRubbingOut;
  double eraserSpeed = 1.0;
  double eraserX = 0.0, eraserY = 50.0;
  double eraserVX = 1.4, eraserVY = -1.0;
  int fadeLevel = 0;
  // The fade's pieces of canvas rows that were not yet paper at its last
  // step, one flag each: only they can change at the next step.
  std::vector<std::uint8_t> fadePieces;
};

struct OPaper {
  int red = 228, green = 213, blue = 194;
};

void BuildEraser(std::uint8_t brushMask[kBrushSize * kBrushSize], int strength);
// One tick of the transition; false on the tick on which it ends. The canvas
// pixels it lightens are marked in `changed`, when given.
bool Transition(OEraser& eraser, OBitmap* canvas, const OSketchPlacement& placement,
                const std::uint8_t brushMask[kBrushSize * kBrushSize], const OPaper& paper,
                OChangedArea* changed = nullptr);
// One touch of the eraser with its corner at canvas position (left, top).
void EraseStamp(OBitmap* canvas, int left, int top, const OSketchPlacement& placement,
                const std::uint8_t brushMask[kBrushSize * kBrushSize], const OPaper& paper,
                OChangedArea* changed = nullptr);
