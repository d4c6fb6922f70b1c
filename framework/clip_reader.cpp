/*
 * Parses a clip file from front to back and builds an OClip from it: the header, then the images,
 * then one list of frame records per sequence. The steps share one forward-only reader, so each
 * must consume exactly its own bytes or everything after it is misread. Sizes taken from the file
 * are compared with the bytes left before they are used to allocate. Images belong to ReadClipFile
 * until a frame record hands them to the clip.
 */
#include "framework/clip_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/cipher.h"
#include "framework/clip.h"
#include "framework/jpeg_decode.h"

namespace {

// Returns false so that a caller can record the reason and leave in one statement; `why` may be
// null.
bool Fail(const char** why, const char* reason) {
  if (why) *why = reason;
  return false;
}

}  // namespace

bool ReadClipImage(OClipByteReader& in, OBitmap* bitmap, OClipImageInfo* info, const char** why) {
  OClipImageInfo local;
  OClipImageInfo& e = info ? *info : local;
  if (!in.Int(&e.width) || !in.Int(&e.height) || !in.Int(&e.kind)) return Fail(why, "short image header");
  if (e.width < 0 || e.height < 0) return Fail(why, "negative image size");
  // Widened before multiplying, since 100000 x 100000 overflows an int. Even two sides of 2^31 - 1
  // times 3 bytes still fit in 64 bits.
  const std::uint64_t area = static_cast<std::uint64_t>(e.width) * static_cast<std::uint64_t>(e.height);
  if (IsJpegKind(e.kind)) {
    // Recorded sizes of pictures that arrive as JPEG streams are bounded like the decoder's output.
    if (e.width > kLargestPictureSide || e.height > kLargestPictureSide) return Fail(why, "image size too large");
    if (!in.Int(&e.plainLength) || !in.Int(&e.storedLength) || e.storedLength < 0)
      return Fail(why, "short payload header");
    // Checked before the vector is sized, so a false length cannot allocate more than the file
    // holds.
    if (static_cast<std::uint64_t>(e.storedLength) > in.Left()) return Fail(why, "short payload");
    std::vector<std::uint8_t> cipher(static_cast<std::size_t>(e.storedLength));
    if (!in.Read(cipher.data(), cipher.size())) return Fail(why, "short payload");
    e.jpeg.resize(cipher.size() + 10);
    const int result = DecryptPayload(cipher.data(), e.storedLength, e.jpeg.data(), static_cast<int>(e.jpeg.size()));
    // The recorded and deciphered lengths must agree: 24 stored bytes that decipher to 20 are
    // refused if the header says 21. The stream is then cut to that length, or emptied.
    e.deciphers = PayloadUsable(result, e.plainLength, e.storedLength);
    e.jpeg.resize(e.deciphers ? static_cast<std::size_t>(e.plainLength) : 0);
    // A payload of 1000 bytes allows 1,024,000 pixels, enough for 640 x 480. One of 200 allows
    // 204,800, so the same picture is neither decoded nor filled with white.
    const std::uint64_t budget = kClipPixelsPerPayloadByte * static_cast<std::uint64_t>(e.storedLength);
    OJpegRequest request;
    request.pixelBudget = static_cast<long long>(budget);
    e.decodes = e.deciphers && DecodeJpeg(*bitmap, nullptr, e.jpeg.data(), e.jpeg.size(), request, nullptr);
    // White only once the payload has failed, and only at a size the payload could have held.
    if (!bitmap->HasPixels() && area <= budget) bitmap->Create(e.width, e.height, -1);
  } else {
    if (area * 3 > in.Left()) return Fail(why, "short raw pixels");
    bitmap->Create(e.width, e.height, -1);
    e.decodes = bitmap->HasPixels();
    // If no pixels could be created, their bytes are still consumed to keep the reader in step.
    if (e.decodes) {
      for (int r = 0; r < e.height; ++r)
        if (!in.Read(bitmap->Row(r), static_cast<std::size_t>(e.width) * 3)) return Fail(why, "short raw pixels");
    } else if (!in.Skip(area * 3)) {
      return Fail(why, "short raw pixels");
    }
  }
  if (HasMaskKind(e.kind)) {
    // The mask follows the picture as loaded (a JPEG's decoded size).
    const int mw = bitmap->HasPixels() ? bitmap->Width() : 0;
    const int mh = bitmap->HasPixels() ? bitmap->Height() : 0;
    if (static_cast<std::uint64_t>(mw) * mh > in.Left()) return Fail(why, "short mask");
    if (mw > 0 && mh > 0) {
      // With 3 rows, the first one stored goes to row 2 and the last to row 0.
      std::uint8_t* m = bitmap->EnsureMask();
      // Stored top row first; kept in the bitmap's bottom-up order.
      for (int r = 0; r < mh; ++r)
        if (!in.Read(m + static_cast<std::size_t>(mh - 1 - r) * mw, static_cast<std::size_t>(mw)))
          return Fail(why, "short mask");
    }
  }
  return true;
}

// Built from unsigned bytes, so the result does not depend on the host's byte order and the top
// shift cannot overflow. Bytes 2C 01 00 00 give 300. On failure `*v` is unchanged.
bool OClipByteReader::Int(int* v) {
  std::uint8_t b[4];
  if (!Read(b, 4)) return false;
  *v = static_cast<int>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  return true;
}

// Reads and discards in pieces: 10000 bytes go as 4096, 4096 and 1808.
bool OClipByteReader::Skip(std::uint64_t n) {
  std::uint8_t scrap[4096];
  for (; n > 0; n -= std::min<std::uint64_t>(n, sizeof scrap))
    if (!Read(scrap, static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scrap)))) return false;
  return true;
}

bool ReadClipHeader(OClipByteReader& in, OClipHeader* header, const char** why) {
  char magic[12];
  int reserved;
  // The two reserved integers are read only to move past them: 12 + 4 * 4 = 28 bytes.
  if (!in.Read(magic, sizeof magic) || !in.Int(&header->imageCount) || !in.Int(&header->sequenceCount) ||
      !in.Int(&reserved) || !in.Int(&reserved))
    return Fail(why, "short header");
  if (std::memcmp(magic, kClipMagic, sizeof magic) != 0) return Fail(why, "not a clip file (bad magic)");
  if (header->imageCount > kClipMaxImages) return Fail(why, "more than 1000 images");
  if (header->imageCount < 0) header->imageCount = 0;
  return true;
}

bool ReadClipFile(const char* path, OClip* clip) {
  OClipByteReader in;
  OClipHeader header;
  if (!in.Open(path) || !ReadClipHeader(in, &header, nullptr)) return false;
  const int imageCount = header.imageCount, sequenceCount = header.sequenceCount;

  // Images not (yet) attached to a frame are owned here and freed on return.
  std::vector<std::unique_ptr<OBitmap>> images;
  for (int i = 0; i < imageCount; ++i) {
    images.push_back(std::make_unique<OBitmap>());
    if (!ReadClipImage(in, images.back().get(), nullptr, nullptr)) return false;
  }

  // Without sequences each image becomes one frame, in file order and with no command set.
  if (sequenceCount == 0) {
    for (auto& image : images) {
      image->SetColorKey(-1);
      clip->AddFrame(image.release());
    }
    return true;
  }
  // Remembers the frame that took each image, because images[index] is null once released. Later
  // records using the same image get a shared copy of that frame.
  std::vector<OBitmap*> firstUse(images.size(), nullptr);
  for (int s = 0; s < sequenceCount; ++s) {
    int frameCount;
    if (!in.Int(&frameCount)) return false;
    // A single sequence goes straight into the clip, with no sub-clip between.
    OClip* target = sequenceCount == 1 ? clip : clip->AddSubClip();
    for (int i = 0; i < frameCount; ++i) {
      int record[7];
      for (int& field : record)
        if (!in.Int(&field)) return false;
      const int index = record[2];
      // Must come before the index is used below.
      if (index < 0 || index >= imageCount) return false;
      OBitmap* frame;
      if (!firstUse[index]) {
        frame = images[index].release();
        firstUse[index] = frame;
      } else {
        frame = firstUse[index]->SharedCopy();
      }
      frame->offsetX = record[0];
      frame->offsetY = record[1];
      // Keys above 24 bits become -1, the key given to frames without records; negative ones pass
      // unchanged.
      frame->SetColorKey(record[3] > 0xFFFFFF ? -1 : record[3]);
      // The clip owns the frame from here. Keep early returns out of the lines between release()
      // and this call, or the bitmap leaks.
      target->AddFrame(frame);
      // Has to follow AddFrame, which gives the frame its index `i`.
      target->SetFrameCommand(record[4], record[5], record[6], i, -1);
    }
  }
  return true;
}
