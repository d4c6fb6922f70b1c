// --tones: a sketch on a few tones, for small palettes (icons).
#pragma once

#include "framework/bitmap.h"

// Puts every pixel on one of `tones` evenly spaced steps from the darkest
// pixel's colour to the paper, by its brightness: a sketch keeps its look
// with a small palette.
void ReduceTones(OBitmap& bitmap, int tones);
