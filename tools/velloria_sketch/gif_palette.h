// A GIF's palette made for one drawing, and canvas rows turned into its
// indices: exact for the palette's own colours, the nearest entry for any
// other (the eraser's blends).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class GifPalette {
 public:
  // The distinct ones of `colors` (0xRRGGBB), the first 256 of them.
  GifPalette(const int* colors, int count);

  // 256 entries as 0xAARRGGBB, opaque; unused ones black.
  const std::uint32_t* Entries() const { return entries_; }
  int Size() const { return size_; }
  // One canvas row of `width` pixels (blue, green, red bytes) to indices.
  void MapRow(const std::uint8_t* bgr, int width, std::uint8_t* out);

 private:
  std::uint8_t Nearest(int rgb) const;

  std::uint32_t entries_[256] = {};
  int size_ = 0;
  // The index of each 0xRRGGBB seen so far, valid where its bit in `known_`
  // is set: the lookups of a frame are one load each after the first.
  std::unique_ptr<std::uint8_t[]> index_;
  std::vector<std::uint64_t> known_;
};
