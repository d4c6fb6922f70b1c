/*
 * Turns the bytes of a photo, from a file or from memory, into an upright bitmap, scaled for
 * sketching on request. Both entry points end in Decode, which picks the decoder by the leading
 * bytes, lets it fill the picture and the info, then turns the picture and fits it, in that order.
 * JPEG and PNG read the open file directly, while WebP and HEIF get it loaded into memory first. A
 * failure at any step returns false with a reason in `error`.
 */
#include "framework/photo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/bitmap_orient.h"
#include "framework/bitmap_scale.h"
#include "framework/jpeg_decode.h"
#include "framework/photo_decoders.h"
#include "framework/photo_png.h"
#include "platform/files.h"

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsJpeg(const std::uint8_t* b, std::size_t size) {
  return size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}
bool IsPng(const std::uint8_t* b, std::size_t size) { return size >= 8 && std::memcmp(b, kPngSignature, 8) == 0; }
bool IsWebp(const std::uint8_t* b, std::size_t size) {
  return size >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0;
}

// The bytes a photo's kind is told by.
constexpr std::size_t kHeadSize = 64;

enum class HeifKind { kNone, kHeic, kAvif };

// An ISO media file whose file-type box names a HEIF still-image brand,
// as its major brand or among the compatible ones (within kHeadSize).
HeifKind HeifKindOf(const std::uint8_t* b, std::size_t size) {
  // 16 bytes cover the box size, "ftyp", the major brand and the version, so the reads below stay
  // inside the buffer.
  if (size < 16 || std::memcmp(b + 4, "ftyp", 4) != 0) return HeifKind::kNone;
  // The box size is big-endian. The first byte is widened before its shift, as 0x80 or more would
  // not fit an int when moved up 24 bits.
  const std::size_t box = static_cast<std::size_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
  const std::size_t end = std::min(box, size);
  HeifKind kind = HeifKind::kNone;
  // The offset goes 8, 16, 20 and so on, stepping over the version at 12. A 24-byte box gives the
  // major brand and two compatible ones; a size below 12 gives none.
  for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // major brand, version, compatible brands
    const char* brand = reinterpret_cast<const char*>(b + at);
    // An AVIF brand settles the kind at once, while a HEIC one is only noted: a file with major
    // brand "mif1" and a later "avif" is AVIF.
    if (std::memcmp(brand, "avif", 4) == 0 || std::memcmp(brand, "avis", 4) == 0) return HeifKind::kAvif;
    for (const char* heic : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
      if (std::memcmp(brand, heic, 4) == 0) kind = HeifKind::kHeic;
  }
  return kind;
}

// The whole file in memory, for the decoders that read out of order.
bool ReadWhole(platform::InputFile* file, std::vector<std::uint8_t>* bytes, std::string* error) {
  bytes->resize(static_cast<std::size_t>(file->Left()));
  if (bytes->empty() || file->Read(bytes->data(), bytes->size())) return true;
  *error = "cannot read the file";
  return false;
}

bool DecodeJpegPhoto(platform::InputFile* file, const std::uint8_t* data, std::size_t size,
                     const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info, std::string* error) {
  OJpegRequest jpeg;
  // The decoder only halves, down to 1/8, so the result can still be too large: 4000x3000 comes
  // out at 1/4 as 1000x750, since 1/8 would give 500, and FitForSketch does the rest.
  jpeg.keepSide = request.fitForSketch ? kPhotoScaledSide : 0;
  jpeg.pixelBudget = kPhotoPixelBudget;
  jpeg.strict = true;
  jpeg.readExif = true;
  std::string message;
  OJpegResult result;
  result.message = &message;
  const bool ok = DecodeJpeg(*picture, file, data, size, jpeg, &result);
  // Filled in before `ok` is looked at, so the caller has the format and whatever the header gave
  // even when the decode fails.
  info->format = "JPEG";
  info->jpeg = true;
  info->taken = result.taken;
  info->storedWidth = result.storedWidth;
  info->storedHeight = result.storedHeight;
  info->orientation = result.orientation;
  if (!ok) *error = "not a decodable JPEG: " + message;
  return ok;
}

// Without `fitForSketch` the fit fields keep their defaults; the pixel budget holds either way.
OPhotoDecodeRequest RowRequest(const OPhotoRequest& request) {
  OPhotoDecodeRequest rows;
  if (request.fitForSketch) {
    rows.fitLimit = kPhotoSideLimit;
    rows.fitSide = kPhotoScaledSide;
  }
  rows.keepAlpha = request.keepAlpha;
  rows.pixelBudget = kPhotoPixelBudget;
  return rows;
}

bool DecodePngPhoto(platform::InputFile* file, const std::uint8_t* data, std::size_t size, const OPhotoRequest& request,
                    OBitmap* picture, OPhotoInfo* info, std::string* error) {
  // DecodePng gets only the two size fields of `info`, so the orientation stays 1 and Decode does
  // not turn a PNG.
  info->format = "PNG";
  return DecodePng(file, data, size, RowRequest(request), picture, &info->storedWidth, &info->storedHeight, error);
}

// WebP and HEIF: from memory, the file read whole first.
bool DecodeWholePhoto(bool webp, platform::InputFile* file, const std::uint8_t* data, std::size_t size,
                      const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info, std::string* error) {
  // Has to live until the decoder returns: DecodeHeif has libheif read these bytes without copying
  // them.
  std::vector<std::uint8_t> bytes;
  if (file) {
    if (!ReadWhole(file, &bytes, error)) return false;
    data = bytes.data();
    size = bytes.size();
  }
  return webp ? DecodeWebp(data, size, RowRequest(request), picture, info, error)
              : DecodeHeif(data, size, RowRequest(request), picture, info, error);
}

bool Decode(platform::InputFile* file, const std::uint8_t* head, std::size_t headSize, const std::uint8_t* data,
            std::size_t size, const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info, std::string* error) {
  OPhotoInfo ignored;
  // The decoders write to `info` unchecked and the orientation is read back from it below, so a
  // null one is replaced by a local.
  if (!info) info = &ignored;
  *info = OPhotoInfo();
  bool ok;
  if (IsJpeg(head, headSize))
    ok = DecodeJpegPhoto(file, data, size, request, picture, info, error);
  else if (IsPng(head, headSize))
    ok = DecodePngPhoto(file, data, size, request, picture, info, error);
  else if (IsWebp(head, headSize))
    ok = DecodeWholePhoto(true, file, data, size, request, picture, info, error);
  else if (const HeifKind kind = HeifKindOf(head, headSize); kind != HeifKind::kNone) {
    // Set before the call because DecodeHeif takes the format name for its messages from `info`.
    info->format = kind == HeifKind::kAvif ? "AVIF" : "HEIC";
    ok = DecodeWholePhoto(false, file, data, size, request, picture, info, error);
  } else if (headSize == 0) {
    *error = "an empty file";
    return false;
  } else {
    *error = std::string("not a photo file (") + kPhotoFormatNames + ")";
    return false;
  }
  if (!ok) return false;
  if (info->orientation != 1) {
    OBitmap upright;
    if (!OrientUpright(*picture, info->orientation, &upright) || !picture->Share(&upright)) {
      *error = "no memory to turn the picture upright";
      return false;
    }
  }
  // Needed even after a scaled decode, which may leave a JPEG above the limit or a long picture
  // too thin.
  if (request.fitForSketch && !FitForSketch(picture)) {
    *error = "no memory to scale the picture";
    return false;
  }
  return true;
}

// Each row or column of a picture thinner than kPhotoShortestSide repeated
// until it has that many.
bool Thicken(OBitmap* picture) {
  const int w = picture->Width(), h = picture->Height();
  if (w >= kPhotoShortestSide && h >= kPhotoShortestSide) return true;
  // Only a side that is too short grows: 640x5 becomes 640x16. Row 15 is then copied from row 15 *
  // 5 / 16 = 4, the last one.
  const int tw = std::max(w, kPhotoShortestSide), th = std::max(h, kPhotoShortestSide);
  OBitmap thick;
  if (!thick.Create(tw, th, -1)) return false;
  for (int y = 0; y < th; ++y) {
    const std::uint8_t* in = picture->Row(y * h / th);
    std::uint8_t* out = thick.Row(y);
    for (int x = 0; x < tw; ++x, out += 3) std::memcpy(out, in + 3 * (x * w / tw), 3);
  }
  return picture->Share(&thick);
}

}  // namespace

bool FitForSketch(OBitmap* picture) {
  // Scaling goes before thickening, because it can make a picture too thin: 6400x100 shrinks to
  // 640x10 and is then stretched to 640x16.
  if (picture->Width() >= kPhotoSideLimit || picture->Height() >= kPhotoSideLimit) {
    OBitmap fitted;
    if (!ScaleDownToFit(*picture, kPhotoScaledSide, kPhotoScaledSide, &fitted) || !picture->Share(&fitted))
      return false;
  }
  return Thicken(picture);
}

const std::vector<std::string> kPhotoExtensions{".jpg", ".jpeg", ".png", ".heic", ".heif", ".avif", ".webp"};
const char kPhotoFormatNames[] = "JPEG, PNG, HEIC, AVIF or WebP";

bool LooksLikePhoto(const std::uint8_t* data, std::size_t size) {
  return IsJpeg(data, size) || IsPng(data, size) || IsWebp(data, size) || HeifKindOf(data, size) != HeifKind::kNone;
}

bool DecodePhoto(const std::uint8_t* data, std::size_t size, const OPhotoRequest& request, OBitmap* picture,
                 OPhotoInfo* info, std::string* error) {
  // The whole buffer serves as the head here, so HEIF brands are searched to the end of their box;
  // ReadPhoto sees the major brand and at most 12 compatible ones in its 64 bytes.
  return Decode(nullptr, data, size, data, size, request, picture, info, error);
}

bool ReadPhoto(const std::string& path, const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info,
               std::string* error) {
  // A FIFO or a device named like a photo would block or never end, and a
  // huge (or sparse) file would take minutes: both are refused unread. The
  // decoders read the file in order, a block at a time.
  platform::InputFile file;
  const char* why = nullptr;
  // `why` is compared by its text, so the wording set by Open has to match for the limit to be
  // added to the message.
  if (!file.Open(path, kLargestPictureFile, &why)) {
    if (std::strcmp(why, "file too large") == 0)
      *error = std::string(why) + " (more than " + std::to_string(kLargestPictureFile >> 20) + " MiB)";
    else
      *error = std::string("not a readable file (") + why + ")";
    return false;
  }
  std::uint8_t head[kHeadSize];
  const std::size_t headSize = file.ReadSome(head, sizeof head);
  // The decoders read from where the file stands, so it must be back at its first byte after the
  // look at the head.
  if (!file.Rewind()) {
    *error = "cannot read the file";
    return false;
  }
  return Decode(&file, head, headSize, nullptr, 0, request, picture, info, error);
}
