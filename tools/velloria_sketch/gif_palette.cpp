/*
 * Turns 24-bit colours into palette indices by direct lookup: one byte per possible colour, and a
 * bitmap telling which of those bytes are valid. The constructor enters the palette's own colours;
 * mapping a row adds each unfamiliar colour on first sight.
 */
#include "tools/velloria_sketch/gif_palette.h"

namespace {
constexpr int kColors = 1 << 24;
}  // namespace

// The index bytes start uninitialised, so one may be read only after its bit in known_ is set.
GifPalette::GifPalette(const int* colors, int count) : index_(new std::uint8_t[kColors]), known_(kColors / 64, 0) {
  for (int i = 0; i < count && size_ < 256; ++i) {
    const int rgb = colors[i] & 0xFFFFFF;
    // Colour 0x000041 is 65: bit 1 of word 1. Duplicates take no entry.
    if (known_[rgb >> 6] >> (rgb & 63) & 1) continue;
    known_[rgb >> 6] |= std::uint64_t{1} << (rgb & 63);
    index_[rgb] = static_cast<std::uint8_t>(size_);
    entries_[size_++] = 0xFF000000u | static_cast<std::uint32_t>(rgb);
  }
  for (int i = size_; i < 256; ++i) entries_[i] = 0xFF000000u;
}

std::uint8_t GifPalette::Nearest(int rgb) const {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < size_; ++i) {
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      const long d = static_cast<long>((rgb >> shift) & 0xFF) - static_cast<long>((entries_[i] >> shift) & 0xFF);
      distance += d * d;
    }
    // Strictly less: a tie keeps the lower index.
    if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
  }
  return static_cast<std::uint8_t>(best);
}

void GifPalette::MapRow(const std::uint8_t* bgr, int width, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, bgr += 3) {
    const int rgb = bgr[2] << 16 | bgr[1] << 8 | bgr[0];
    std::uint64_t& word = known_[rgb >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
    if (!(word & bit)) {
      index_[rgb] = Nearest(rgb);
      word |= bit;
    }
    out[x] = index_[rgb];
  }
}
