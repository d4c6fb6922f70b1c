// The clip payload cipher: DES in CBC mode with a zero IV; the last plain
// block carries in its byte 7 the count of payload bytes it holds.
#pragma once

#include <cstdint>

// The 8-byte clip key: VELLORIA_CLIP_KEY from the environment when it holds
// exactly 8 bytes, otherwise the value the build was configured with.
const std::uint8_t* ClipKey();

// Returns the plain length (see the block count rule), 0 for fewer than 8
// cipher bytes; when `capacity` is too small, returns the whole-block length
// and writes nothing.
int DecryptPayload(const std::uint8_t* cipher, int cipherLength, std::uint8_t* out, int capacity,
                   const std::uint8_t* key = ClipKey());
// Returns 8 * (length / 8 + 1); writes only when `capacity` is large enough.
int EncryptPayload(const std::uint8_t* plain, int length, std::uint8_t* out, int capacity,
                   const std::uint8_t* key = ClipKey());

// The DES block function, exposed for the published test vectors.
struct DesKeySchedule {
  std::uint64_t round[16];
};
void DesSetKey(const std::uint8_t key[8], DesKeySchedule* schedule);
void DesBlock(const DesKeySchedule& schedule, const std::uint8_t in[8], std::uint8_t out[8], bool decipher);
