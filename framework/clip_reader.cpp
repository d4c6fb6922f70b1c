#include "framework/clip_reader.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/cipher.h"
#include "framework/clip.h"
#include "platform/files.h"

namespace {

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
  const std::uint64_t area = static_cast<std::uint64_t>(e.width) * static_cast<std::uint64_t>(e.height);
  if (IsJpegKind(e.kind)) {
    // Recorded sizes of pictures that arrive as JPEG streams are bounded like the decoder's output.
    if (e.width > kLargestPictureSide || e.height > kLargestPictureSide) return Fail(why, "image size too large");
    bitmap->Create(e.width, e.height, -1);
    if (!in.Int(&e.plainLength) || !in.Int(&e.storedLength) || e.storedLength < 0)
      return Fail(why, "short payload header");
    const std::uint8_t* cipher = in.Take(static_cast<std::size_t>(e.storedLength));
    if (!cipher) return Fail(why, "short payload");
    e.jpeg.resize(static_cast<std::size_t>(e.storedLength) + 10);
    const int result = DecryptPayload(cipher, e.storedLength, e.jpeg.data(), static_cast<int>(e.jpeg.size()));
    e.deciphers = PayloadUsable(result, e.plainLength, e.storedLength);
    e.jpeg.resize(e.deciphers ? static_cast<std::size_t>(e.plainLength) : 0);
    e.decodes = e.deciphers && bitmap->LoadJpegFromMemory(e.jpeg.data(), e.jpeg.size());
  } else {
    if (area * 3 > in.Left()) return Fail(why, "short raw pixels");
    bitmap->Create(e.width, e.height, -1);
    const std::uint8_t* raw = in.Take(static_cast<std::size_t>(area) * 3);
    e.decodes = bitmap->HasPixels();
    if (e.decodes)
      for (int r = 0; r < e.height; ++r)
        std::memcpy(bitmap->Row(r), raw + static_cast<std::size_t>(r) * e.width * 3, static_cast<std::size_t>(e.width) * 3);
  }
  if (HasMaskKind(e.kind)) {
    // The mask follows the picture as loaded (a JPEG's decoded size).
    const int mw = bitmap->HasPixels() ? bitmap->Width() : 0;
    const int mh = bitmap->HasPixels() ? bitmap->Height() : 0;
    const std::size_t bytes = static_cast<std::size_t>(mw) * mh;
    const std::uint8_t* mask = in.Take(bytes);
    if (!mask) return Fail(why, "short mask");
    if (bytes > 0) {
      std::uint8_t* m = bitmap->EnsureMask();
      // Stored top row first; kept in the bitmap's bottom-up order.
      for (int r = 0; r < mh; ++r) std::memcpy(m + static_cast<std::size_t>(mh - 1 - r) * mw, mask + static_cast<std::size_t>(r) * mw, mw);
    }
  }
  return true;
}

bool OClipByteReader::Int(int* v) {
  if (Left() < 4) return false;
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<std::uint8_t>(b_[p_ + i]);
  *v = static_cast<int>(u);
  p_ += 4;
  return true;
}

const std::uint8_t* OClipByteReader::Take(std::size_t n) {
  if (Left() < n) return nullptr;
  const auto* at = reinterpret_cast<const std::uint8_t*>(b_.data() + p_);
  p_ += n;
  return at;
}

bool ReadClipFile(const char* path, OClip* clip) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) return false;
  OClipByteReader in(bytes);
  const std::uint8_t* magic = in.Take(12);
  int imageCount, sequenceCount, reserved;
  if (!magic || !in.Int(&imageCount) || !in.Int(&sequenceCount) || !in.Int(&reserved) || !in.Int(&reserved))
    return false;
  if (std::memcmp(magic, kClipMagic, 12) != 0 || imageCount > kClipMaxImages) return false;
  if (imageCount < 0) imageCount = 0;

  // Images not (yet) attached to a frame are owned here and freed on return.
  std::vector<std::unique_ptr<OBitmap>> images;
  for (int i = 0; i < imageCount; ++i) {
    images.push_back(std::make_unique<OBitmap>());
    if (!ReadClipImage(in, images.back().get(), nullptr, nullptr)) return false;
  }

  if (sequenceCount == 0) {
    for (auto& image : images) {
      image->SetColorKey(-1);
      clip->AddFrame(image.release());
    }
    return true;
  }
  std::vector<OBitmap*> firstUse(images.size(), nullptr);
  for (int s = 0; s < sequenceCount; ++s) {
    int frameCount;
    if (!in.Int(&frameCount)) return false;
    OClip* target = sequenceCount == 1 ? clip : clip->AddSubClip();
    for (int i = 0; i < frameCount; ++i) {
      int record[7];
      for (int& field : record)
        if (!in.Int(&field)) return false;
      const int index = record[2];
      if (index < 0 || index >= imageCount) return false;
      OBitmap* frame;
      if (!firstUse[index]) {
        frame = images[index].release();
        firstUse[index] = frame;
      } else {
        frame = new OBitmap(*firstUse[index]);
      }
      frame->offsetX = record[0];
      frame->offsetY = record[1];
      frame->SetColorKey(record[3] > 0xFFFFFF ? -1 : record[3]);
      target->AddFrame(frame);
      target->SetFrameCommand(record[4], record[5], record[6], i, -1);
    }
  }
  return true;
}
