/*
 * Enciphers and deciphers payloads with DES in chained 8-byte blocks, where each plain block is
 * XORed with the cipher block before it. ClipKey supplies the key bytes, DesSetKey turns a key
 * into sixteen round keys, and DesBlock runs one block through the rounds using tables built at
 * compile time. EncryptPayload and DecryptPayload do the chaining and agree on a last block whose
 * final byte counts the payload bytes in it. Both return the buffer size they need, and write
 * nothing, when the capacity is too small.
 */
#include "framework/cipher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Tables of the Data Encryption Standard; bit 1 is the most significant.
constexpr std::uint8_t kInitialPermutation[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of the initial permutation: that one brings bit 58 to place 1, and entry 58 here is
// 1.
constexpr std::uint8_t kFinalPermutation[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                                38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                                36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                                34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Feistel gets these bits by shifting and does not read this table; it is here for the
// compile-time check in ExpansionIsWrappedRuns.
constexpr std::uint8_t kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                         12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                         22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr std::uint8_t kPermutationP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// The first 28 entries fill c and the last 28 fill d in DesSetKey. Bits 8, 16 and so on to 64 are
// absent, so the lowest bit of each key byte has no effect on the schedule.
constexpr std::uint8_t kChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                       35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                       46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries pick from c (bits 1 to 28), the other 24 from d.
constexpr std::uint8_t kChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                       26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                       51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The steps add up to 28, the width of c and d, so both halves are back at their starting value
// after the last round.
constexpr std::uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is four rows of sixteen, laid end to end.
constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

// Picks bits of `in` (an `inBits`-bit number, bit 1 most significant) in table order.
constexpr std::uint64_t Permute(std::uint64_t in, int inBits, const std::uint8_t* table, int outBits) {
  std::uint64_t out = 0;
  // Table entries count from 1 at the top, so entry 58 of a 64-bit number is reached by a shift of
  // 6.
  for (int i = 0; i < outBits; ++i) out = (out << 1) | ((in >> (inBits - table[i])) & 1u);
  return out;
}

// Reads the bytes most significant first whatever the machine's byte order, so that bit 1 of the
// tables is the top bit of b[0]. StoreBlock is its inverse.
std::uint64_t LoadBlock(const std::uint8_t* b) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  return v;
}

void StoreBlock(std::uint64_t v, std::uint8_t* b) {
  for (int i = 7; i >= 0; --i, v >>= 8) b[i] = static_cast<std::uint8_t>(v);
}

// The permutations and the round function as table lookups, worked out by
// the compiler from the tables above: the initial and final permutations
// byte by byte (entry [k][v]: where the bits of v, as byte k of the block
// counting from the most significant, end up), and each S-box's output
// already put through P to where it lands in f's result.
struct SDesTables {
  std::uint64_t initial[8][256];
  std::uint64_t final[8][256];
  std::uint32_t boxThenP[8][64];
  // Zeroing the arrays in the initialiser list is needed before C++20, where a constexpr
  // constructor must initialise every member.
  constexpr SDesTables() : initial(), final(), boxThenP() {
    for (int k = 0; k < 8; ++k)
      for (int v = 0; v < 256; ++v) {
        const std::uint64_t byte = static_cast<std::uint64_t>(v) << (56 - 8 * k);
        initial[k][v] = Permute(byte, 64, kInitialPermutation, 64);
        final[k][v] = Permute(byte, 64, kFinalPermutation, 64);
      }
    for (int box = 0; box < 8; ++box)
      for (int six = 0; six < 64; ++six) {
        // The outer two of the six bits choose the row and the inner four the column: 011011 gives
        // row 1, column 13.
        const int row = ((six & 0x20) >> 4) | (six & 1), col = (six >> 1) & 0xF;
        // Box 0 fills the top four bits and box 7 the lowest four, the order in which P numbers
        // its input.
        const std::uint64_t s = static_cast<std::uint64_t>(kSBoxes[box][row * 16 + col]) << (28 - 4 * box);
        boxThenP[box][six] = static_cast<std::uint32_t>(Permute(s, 32, kPermutationP, 32));
      }
  }
};
constexpr SDesTables kDesTables;

std::uint64_t PermuteBytes(std::uint64_t in, const std::uint64_t (&table)[8][256]) {
  std::uint64_t out = 0;
  // A permutation sends every bit to a place of its own, so the eight partial results never
  // overlap and can be joined with OR.
  for (int k = 0; k < 8; ++k) out |= table[k][(in >> (56 - 8 * k)) & 0xFF];
  return out;
}

// The round function f(R, K). The expansion gives box b the six bits of R
// from bit 4b to bit 4b + 5 (bit 1 the most significant, bit 0 standing for
// bit 32 and bit 33 for bit 1): R with its last bit in front and its first
// behind, 34 bits, holds them in that order.
constexpr bool ExpansionIsWrappedRuns() {
  // Adding 31 before the modulo wraps both ends without a negative number: box 0, j 0 gives 32,
  // and box 7, j 5 gives 1.
  for (int box = 0; box < 8; ++box)
    for (int j = 0; j < 6; ++j)
      if (kExpansion[6 * box + j] != (4 * box + j + 31) % 32 + 1) return false;
  return true;
}
static_assert(ExpansionIsWrappedRuns(), "box b reads bits 4b .. 4b + 5 of R, wrapping round");

std::uint32_t Feistel(std::uint32_t right, std::uint64_t roundKey) {
  const std::uint64_t wrapped =
      (static_cast<std::uint64_t>(right & 1) << 33) | (static_cast<std::uint64_t>(right) << 1) | (right >> 31);
  std::uint32_t out = 0;
  // Box 0 takes the top six bits of both numbers (shifts of 28 and 42) and box 7 the lowest six
  // (shifts of 0). The data shift moves by 4 and the key shift by 6 because neighbouring boxes
  // share two bits of R but none of the key.
  for (int box = 0; box < 8; ++box)
    out |= kDesTables.boxThenP[box][((wrapped >> (28 - 4 * box)) ^ (roundKey >> (42 - 6 * box))) & 0x3F];
  return out;
}

std::uint8_t BuiltInKey(int i) {
  static const char kKey[] = VELLORIA_CLIP_KEY_DEFAULT;
  // Eight characters and the terminating zero; a key of any other length stops the build.
  static_assert(sizeof kKey == 9, "the clip key is 8 bytes");
  return static_cast<std::uint8_t>(kKey[i]);
}

// Padding bytes carry no meaning; they only need to vary.
std::uint8_t NextPaddingByte() {
  // The state carries on from call to call, so the same payload enciphered twice can end in a
  // different last block. The sequence itself starts the same in every run.
  static std::uint32_t state = 0x2545F491u;
  state = state * 1103515245u + 12345u;
  // The low bits of such a generator repeat after short periods, so the byte is taken from higher
  // up.
  return static_cast<std::uint8_t>(state >> 16);
}

}  // namespace

const std::uint8_t* ClipKey() {
  // Made once, on whichever thread reads a clip first (the renderer reads
  // them on its picture reader's thread too).
  struct Key {
    std::uint8_t bytes[8];
    Key() {
      const char* fromEnvironment = std::getenv("VELLORIA_CLIP_KEY");
      // The length must be exact, as there is no padding or cutting; an unset variable falls back
      // to the built-in key without a message.
      if (fromEnvironment && std::strlen(fromEnvironment) == 8) {
        std::memcpy(bytes, fromEnvironment, 8);
      } else {
        if (fromEnvironment) std::fprintf(stderr, "VELLORIA_CLIP_KEY must hold 8 bytes; using the built-in key\n");
        for (int i = 0; i < 8; ++i) bytes[i] = BuiltInKey(i);
      }
    }
  };
  // The language makes other threads wait while the first runs the constructor. The returned
  // pointer stays good until the program ends, and later changes to the environment have no
  // effect.
  static const Key key;
  return key.bytes;
}

void DesSetKey(const std::uint8_t keyBytes[8], DesKeySchedule* schedule) {
  std::uint64_t cd = Permute(LoadBlock(keyBytes), 64, kChoice1, 56);
  std::uint32_t c = static_cast<std::uint32_t>(cd >> 28) & 0xFFFFFFF;
  std::uint32_t d = static_cast<std::uint32_t>(cd) & 0xFFFFFFF;
  for (int r = 0; r < 16; ++r) {
    for (int k = 0; k < kRotations[r]; ++k) {
      // Rotates within 28 bits: the shift by 27 brings the top bit round to the bottom, and the
      // mask drops what was pushed past bit 28.
      c = ((c << 1) | (c >> 27)) & 0xFFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0xFFFFFFF;
    }
    schedule->round[r] = Permute((static_cast<std::uint64_t>(c) << 28) | d, 56, kChoice2, 48);
  }
}

// The input is read whole before anything is stored, so `in` and `out` may be the same block.
// Deciphering is the same sequence with the round keys taken from last to first.
void DesBlock(const DesKeySchedule& schedule, const std::uint8_t in[8], std::uint8_t out[8], bool decipher) {
  std::uint64_t block = PermuteBytes(LoadBlock(in), kDesTables.initial);
  std::uint32_t left = static_cast<std::uint32_t>(block >> 32);
  std::uint32_t right = static_cast<std::uint32_t>(block);
  for (int r = 0; r < 16; ++r) {
    std::uint32_t next = left ^ Feistel(right, schedule.round[decipher ? 15 - r : r]);
    left = right;
    right = next;
  }
  // The halves go in swapped, which cancels the exchange of the last round; without it, running
  // the keys backwards would not undo the cipher.
  std::uint64_t preOutput = (static_cast<std::uint64_t>(right) << 32) | left;
  StoreBlock(PermuteBytes(preOutput, kDesTables.final), out);
}

int DecryptPayload(const std::uint8_t* cipher, int cipherLength, std::uint8_t* out, int capacity,
                   const std::uint8_t* key) {
  // Bytes after the last whole block are ignored: 20 bytes count as 16.
  const int whole = cipherLength / 8 * 8;
  if (whole < 8) return 0;
  // A payload from EncryptPayload is at most whole - 1 bytes long, so for such data a result equal
  // to `whole` means that nothing was written.
  if (capacity <= 0 || capacity < whole) return whole;
  DesKeySchedule schedule;
  DesSetKey(key, &schedule);
  std::uint8_t previous[8] = {};
  for (int at = 0; at < whole; at += 8) {
    std::uint8_t saved[8], plain[8];
    // The cipher block is kept because the next block needs it, and when `out` is the cipher
    // buffer itself the XOR below overwrites it.
    std::memcpy(saved, cipher + at, 8);
    DesBlock(schedule, saved, plain, true);
    for (int i = 0; i < 8; ++i) out[at + i] = plain[i] ^ previous[i];
    std::memcpy(previous, saved, 8);
  }
  // The last plain byte counts the payload bytes in the final block: 16 cipher bytes with a count
  // of 5 give 16 - 8 + 5 = 13.
  return whole - 8 + static_cast<signed char>(out[whole - 1]);
}

int EncryptPayload(const std::uint8_t* plain, int length, std::uint8_t* out, int capacity, const std::uint8_t* key) {
  if (length < 0) return 0;
  // There is always a final block with room for the count, even when the payload fills whole
  // blocks: 8 bytes take 2 blocks, 13 bytes also 2.
  const int blocks = length / 8 + 1;
  const int needed = 8 * blocks;
  if (capacity < needed) return needed;
  DesKeySchedule schedule;
  DesSetKey(key, &schedule);
  std::uint8_t previous[8] = {};
  for (int b = 0; b < blocks; ++b) {
    std::uint8_t block[8];
    const int at = 8 * b;
    if (b < blocks - 1) {
      std::memcpy(block, plain + at, 8);
    } else {
      // The last block: what is left of the payload, padding, and the count.
      const int rest = length - at;
      // Padding goes in first and the payload is laid over it. `rest` is 0 to 7, so byte 7 stays
      // free for the count.
      for (int i = 0; i < 7; ++i) block[i] = NextPaddingByte();
      if (rest > 0) std::memcpy(block, plain + at, rest);
      block[7] = static_cast<std::uint8_t>(rest);
    }
    for (int i = 0; i < 8; ++i) block[i] ^= previous[i];
    DesBlock(schedule, block, out + at, false);
    // The chain continues from the enciphered block, which is what DecryptPayload has at hand when
    // it reverses the XOR.
    std::memcpy(previous, out + at, 8);
  }
  return needed;
}
