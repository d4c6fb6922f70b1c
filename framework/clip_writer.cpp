/*
 * Builds a clip file in memory in the layout that ReadClipFile parses. Images are serialised as
 * they are added, while sequences are kept as records until Bytes joins header, images and
 * sequences. A record names its image by position, so the order of the Add calls matters.
 */
#include "framework/clip_writer.h"

#include "framework/cipher.h"
#include "framework/clip_reader.h"
#include "platform/files.h"

namespace {

// Lowest byte first; going through unsigned makes -1 come out as four FF bytes.
void PutInt(std::string& out, int v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace

// Writes the rows last to first, undoing the flip made on reading. A bitmap without a mask still
// yields w * h zero bytes, since the reader expects them.
void OClipWriter::AppendMask(const OBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  const std::uint8_t* mask = bitmap.image->mask;
  for (int r = 0; r < h; ++r) {
    if (mask)
      images_.append(reinterpret_cast<const char*>(mask + static_cast<std::size_t>(h - 1 - r) * w), w);
    else
      images_.append(static_cast<std::size_t>(w), '\0');
  }
}

void OClipWriter::AddRawImage(const OBitmap& bitmap, bool withMask) {
  const int w = bitmap.Width(), h = bitmap.Height();
  PutInt(images_, w);
  PutInt(images_, h);
  // Must agree with HasMaskKind, which decides whether the reader looks for a mask.
  PutInt(images_, withMask ? 4 : 0);
  for (int r = 0; r < h; ++r)
    images_.append(reinterpret_cast<const char*>(bitmap.Row(r)), static_cast<std::size_t>(w) * 3);
  if (withMask) AppendMask(bitmap);
  ++imageCount_;
}

// The mask should have the JPEG's decoded size, because the reader measures the mask by that and
// not by the recorded size.
void OClipWriter::AddJpegImage(const std::vector<std::uint8_t>& jpeg, int width, int height, const OBitmap* mask) {
  PutInt(images_, width);
  PutInt(images_, height);
  PutInt(images_, mask ? 26 : 10);
  const int plain = static_cast<int>(jpeg.size());
  // Padding adds 1 to 8 bytes, so this is enough: 16 become 24 and 20 also become 24.
  std::vector<std::uint8_t> cipher(static_cast<std::size_t>(plain) + 8);
  const int stored = EncryptPayload(jpeg.data(), plain, cipher.data(), static_cast<int>(cipher.size()));
  PutInt(images_, plain);
  PutInt(images_, stored);
  images_.append(reinterpret_cast<const char*>(cipher.data()), static_cast<std::size_t>(stored));
  if (mask) AppendMask(*mask);
  ++imageCount_;
}

std::string OClipWriter::Bytes() const {
  std::string out(kClipMagic, sizeof kClipMagic);
  PutInt(out, imageCount_);
  PutInt(out, static_cast<int>(sequences_.size()));
  PutInt(out, 0);
  PutInt(out, 0);
  out += images_;
  for (const auto& sequence : sequences_) {
    PutInt(out, static_cast<int>(sequence.size()));
    for (const OClipFrameRecord& f : sequence) {
      // The order must match record[0] to record[6] in ReadClipFile.
      for (int v : {f.x, f.y, f.image, f.colorKey, f.command, f.argument1, f.argument2}) PutInt(out, v);
    }
  }
  return out;
}

bool OClipWriter::Save(const std::string& path, std::string* error) const {
  return platform::WriteFileReplacing(path, Bytes(), error);
}
