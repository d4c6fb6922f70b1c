// The canvas sizes a HEIF file's grid and overlay pictures declare in their
// own headers. libheif makes such a picture on a canvas of that size, and
// the size is not the one the file gives the picture (its 'ispe'): this
// reads the item tables itself so that the canvas can be checked before
// anything is decoded.
#pragma once

#include <cstddef>
#include <cstdint>

struct OHeifCanvas {
  long long width = 0, height = 0;  // 0 x 0: no grid or overlay in the picture
};

// Sides of at most 32 bits each, as the headers have them.
inline unsigned long long HeifCanvasPixels(const OHeifCanvas& c) {
  return static_cast<unsigned long long>(c.width) * static_cast<unsigned long long>(c.height);
}

// The largest canvas among all the grids and overlays of the file (the
// picture's own, its tiles', its alpha's, and any other picture's). False
// when the item tables cannot be read, or a grid's or overlay's header
// lies outside its box or the file: the canvas is then unknown.
bool LargestHeifCanvas(const std::uint8_t* data, std::size_t size, OHeifCanvas* canvas);
