// The eight neighbours of a trace point and the order in which the walk
// tries them, held as eight 16-bit lanes of one vector register.
//
// Each neighbour gets the sort key value * 8 + (7 - position), position
// being its place in the listed order (upper-left, upper, upper-right, left,
// right, lower-left, lower, lower-right). The keys are distinct, so the
// largest key is the largest edge value and, among equal values, the first
// listed; the low three bits give the neighbour back. A key of 0 means "not
// to be followed".
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "neighbour bytes are packed little-endian");

namespace sketch_neighbours {

using Keys = std::int16_t __attribute__((vector_size(16)));
using Bytes = std::uint8_t __attribute__((vector_size(8)));

constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
// The same by a key's low three bits (7 - position), which saves the walk a
// step between a key and its neighbour.
constexpr int kDxOfKey[8] = {kDx[7], kDx[6], kDx[5], kDx[4], kDx[3], kDx[2], kDx[1], kDx[0]};
constexpr int kDyOfKey[8] = {kDy[7], kDy[6], kDy[5], kDy[4], kDy[3], kDy[2], kDy[1], kDy[0]};

// The edge values of the neighbours of the inner pixel `at`, one byte each
// in the listed order. `level` must have three readable bytes past its last
// pixel: rows are read four bytes at a time.
inline std::uint64_t GatherInner(const std::uint8_t* level, int width, int at) {
  const std::uint8_t* up = level + at - width - 1;
  std::uint32_t above, below;
  std::memcpy(&above, up, sizeof above);
  std::memcpy(&below, up + 2 * width, sizeof below);
  return (above & 0xFFFFFFu) | std::uint64_t{up[width]} << 24 | std::uint64_t{up[width + 2]} << 32 |
         std::uint64_t{below & 0xFFFFFFu} << 40;
}

// Whether (x, y) lies inside the border.
inline bool Inner(int width, int height, int x, int y) {
  return static_cast<unsigned>(x - 1) < static_cast<unsigned>(width - 2) &&
         static_cast<unsigned>(y - 1) < static_cast<unsigned>(height - 2);
}

// The same for any pixel (x, y), 0 outside the picture.
inline std::uint64_t Gather(const std::uint8_t* level, int width, int height, int x, int y) {
  if (Inner(width, height, x, y)) return GatherInner(level, width, y * width + x);
  std::uint64_t bytes = 0;
  for (int k = 0; k < 8; ++k) {
    const int cx = x + kDx[k], cy = y + kDy[k];
    if (cx >= 0 && cy >= 0 && cx < width && cy < height) bytes |= std::uint64_t{level[cy * width + cx]} << (8 * k);
  }
  return bytes;
}

inline Keys Max(Keys a, Keys b) { return a > b ? a : b; }
inline Keys Min(Keys a, Keys b) { return a < b ? a : b; }

// Every lane set to the largest (or smallest) lane.
inline Keys SpreadMax(Keys k) {
  k = Max(k, __builtin_shufflevector(k, k, 4, 5, 6, 7, 0, 1, 2, 3));
  k = Max(k, __builtin_shufflevector(k, k, 2, 3, 0, 1, 6, 7, 4, 5));
  return Max(k, __builtin_shufflevector(k, k, 1, 0, 3, 2, 5, 4, 7, 6));
}
inline Keys SpreadMin(Keys k) {
  k = Min(k, __builtin_shufflevector(k, k, 4, 5, 6, 7, 0, 1, 2, 3));
  k = Min(k, __builtin_shufflevector(k, k, 2, 3, 0, 1, 6, 7, 4, 5));
  return Min(k, __builtin_shufflevector(k, k, 1, 0, 3, 2, 5, 4, 7, 6));
}

// Whether every byte is nonzero (none passes the usual test for a zero byte).
inline bool Full(std::uint64_t bytes) { return ((bytes - 0x0101010101010101u) & ~bytes & 0x8080808080808080u) == 0; }

// The keys of the neighbours with an edge value.
inline Keys KeysOf(std::uint64_t bytes) {
  Bytes packed;
  std::memcpy(&packed, &bytes, sizeof packed);
  const Keys values = __builtin_convertvector(packed, Keys);
  const Keys position = {7, 6, 5, 4, 3, 2, 1, 0};
  return ((values << 3) | position) & (values != 0);
}

// The same, but of a full list the eighth (the smallest key) is never
// followed and is dropped here.
inline Keys FromBytes(std::uint64_t bytes) {
  Keys keys = KeysOf(bytes);
  if (Full(bytes)) keys &= keys != SpreadMin(keys);
  return keys;
}

// The largest of eight sort keys, in scalar registers: the walk waits on the
// largest key of each point, which the vector unit finds later. Kept a tree,
// three comparisons deep (the compiler would otherwise make it a chain of
// seven).
inline int LargestOf(int a, int b, int c, int d, int e, int f, int g, int h) {
  a = std::max(a, b), c = std::max(c, d), e = std::max(e, f), g = std::max(g, h);
  __asm__("" : "+r"(a), "+r"(c), "+r"(e), "+r"(g));
  a = std::max(a, c), e = std::max(e, g);
  __asm__("" : "+r"(a), "+r"(e));
  return std::max(a, e);
}

// The sort key of byte k of `word` (bits 8k to 8k + 7) at `position`.
inline int KeyOfByte(std::uint64_t word, int k, int position) {
  return static_cast<int>((k == 0 ? word << 3 : word >> (8 * k - 3)) & 0x7F8) | (7 - position);
}

// The largest key of the neighbours whose edge values `bytes` holds (not 0).
inline int LargestKey(std::uint64_t bytes) {
  return LargestOf(KeyOfByte(bytes, 0, 0), KeyOfByte(bytes, 1, 1), KeyOfByte(bytes, 2, 2), KeyOfByte(bytes, 3, 3),
                   KeyOfByte(bytes, 4, 4), KeyOfByte(bytes, 5, 5), KeyOfByte(bytes, 6, 6), KeyOfByte(bytes, 7, 7));
}

// The same for the inner pixel `at`, from the rows as GatherInner reads them,
// without waiting for them to be packed into one word.
inline int LargestKeyInner(const std::uint8_t* level, int width, int at) {
  const std::uint8_t* up = level + at - width - 1;
  std::uint32_t above, below;
  std::memcpy(&above, up, sizeof above);
  std::memcpy(&below, up + 2 * width, sizeof below);
  return LargestOf(KeyOfByte(above, 0, 0), KeyOfByte(above, 1, 1), KeyOfByte(above, 2, 2), KeyOfByte(up[width], 0, 3),
                   KeyOfByte(up[width + 2], 0, 4), KeyOfByte(below, 0, 5), KeyOfByte(below, 1, 6),
                   KeyOfByte(below, 2, 7));
}

// The largest key, cleared from `keys`; 0 when none is left.
inline int TakeLargest(Keys& keys) {
  const Keys largest = SpreadMax(keys);
  keys &= keys != largest;
  return largest[0];
}

// Whether no key is left.
inline bool None(Keys keys) {
  std::uint64_t halves[2];
  std::memcpy(halves, &keys, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

// The position (0..7) a key stands for.
inline int PositionOf(int key) { return 7 - (key & 7); }

}  // namespace sketch_neighbours
