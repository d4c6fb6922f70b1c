#include "framework/photo.h"

#include <algorithm>
#include <cstring>

#include "framework/bitmap_orient.h"
#include "framework/bitmap_scale.h"
#include "framework/jpeg_decode.h"
#include "framework/photo_png.h"
#include "platform/files.h"

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsJpeg(const std::uint8_t* b, std::size_t size) { return size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
bool IsPng(const std::uint8_t* b, std::size_t size) { return size >= 8 && std::memcmp(b, kPngSignature, 8) == 0; }

bool DecodeJpegPhoto(platform::InputFile* file, const std::uint8_t* data, std::size_t size, const OPhotoRequest& request,
                     OBitmap* picture, OPhotoInfo* info, std::string* error) {
  OJpegRequest jpeg;
  jpeg.keepSide = request.fitForSketch ? kPhotoScaledSide : 0;
  jpeg.pixelBudget = kPhotoPixelBudget;
  jpeg.strict = true;
  jpeg.readOrientation = true;
  std::string message;
  OJpegResult result;
  result.message = &message;
  const bool ok = DecodeJpeg(*picture, file, data, size, jpeg, &result);
  info->jpeg = true;
  info->storedWidth = result.storedWidth;
  info->storedHeight = result.storedHeight;
  info->orientation = result.orientation;
  if (!ok) *error = "not a decodable JPEG: " + message;
  return ok;
}

bool DecodePngPhoto(platform::InputFile* file, const std::uint8_t* data, std::size_t size, const OPhotoRequest& request,
                    OBitmap* picture, OPhotoInfo* info, std::string* error) {
  OPngRequest png;
  if (request.fitForSketch) {
    png.fitLimit = kPhotoSideLimit;
    png.fitSide = kPhotoScaledSide;
  }
  png.keepAlpha = request.keepAlpha;
  png.pixelBudget = kPhotoPixelBudget;
  return DecodePng(file, data, size, png, picture, &info->storedWidth, &info->storedHeight, error);
}

bool Decode(platform::InputFile* file, const std::uint8_t* head, std::size_t headSize, const std::uint8_t* data,
            std::size_t size, const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info, std::string* error) {
  OPhotoInfo ignored;
  if (!info) info = &ignored;
  *info = OPhotoInfo();
  bool ok;
  if (IsJpeg(head, headSize)) ok = DecodeJpegPhoto(file, data, size, request, picture, info, error);
  else if (IsPng(head, headSize)) ok = DecodePngPhoto(file, data, size, request, picture, info, error);
  else {
    *error = "neither a JPEG nor a PNG file";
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
  if (picture->Width() >= kPhotoSideLimit || picture->Height() >= kPhotoSideLimit) {
    OBitmap fitted;
    if (!ScaleDownToFit(*picture, kPhotoScaledSide, kPhotoScaledSide, &fitted) || !picture->Share(&fitted))
      return false;
  }
  return Thicken(picture);
}

bool LooksLikePhoto(const std::uint8_t* data, std::size_t size) { return IsJpeg(data, size) || IsPng(data, size); }

bool DecodePhoto(const std::uint8_t* data, std::size_t size, const OPhotoRequest& request, OBitmap* picture,
                 OPhotoInfo* info, std::string* error) {
  return Decode(nullptr, data, size, data, size, request, picture, info, error);
}

bool ReadPhoto(const std::string& path, const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info,
               std::string* error) {
  // A FIFO or a device named like a photo would block or never end, and a
  // huge (or sparse) file would take minutes: both are refused unread. The
  // decoders read the file in order, a block at a time.
  platform::InputFile file;
  const char* why = nullptr;
  if (!file.Open(path, kLargestPictureFile, &why)) {
    if (std::strcmp(why, "file too large") == 0)
      *error = std::string(why) + " (more than " + std::to_string(kLargestPictureFile >> 20) + " MiB)";
    else
      *error = std::string("not a readable file (") + why + ")";
    return false;
  }
  std::uint8_t head[8];
  const std::size_t headSize = file.ReadSome(head, sizeof head);
  if (!file.Rewind()) {
    *error = "cannot read the file";
    return false;
  }
  return Decode(&file, head, headSize, nullptr, 0, request, picture, info, error);
}
