// Helpers the backends' presents share; nothing above this folder uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace platform {

// The part of `rect` (source coordinates, shown at its place plus `targetX`,
// `targetY`) that lands inside a `windowWidth` x `windowHeight` window: the
// source start moves with the clipped target. False when nothing is left.
bool ClipPresentRect(const Rect& rect, int targetX, int targetY, int windowWidth, int windowHeight, int* sourceX,
                     int* sourceY, int* x, int* y, int* width, int* height);

// Copies `width` x `height` pixels from a 24-bit view into a 32-bit
// 0x00RRGGBB target with `targetPitch` bytes per row.
void ConvertRows(const PixelView& source, int sourceX, int sourceY, int width, int height, std::uint32_t* target,
                 std::ptrdiff_t targetPitch);

// Fewer, larger rectangles covering at least the pixels of `in`: cut into
// bands of `bandRows` rows, and within a band those less than `gap` pixels
// apart taken as one (their bounds). Sorted by band, then left edge.
void JoinIntoBands(const std::vector<Rect>& in, int bandRows, int gap, std::vector<Rect>* out);

}  // namespace platform
