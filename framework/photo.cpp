#include "framework/photo.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/bitmap_orient.h"
#include "framework/bitmap_scale.h"
#include "framework/jpeg_decode.h"
#include "platform/files.h"

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsJpeg(const std::uint8_t* b, std::size_t size) { return size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }
bool IsPng(const std::uint8_t* b, std::size_t size) { return size >= 8 && std::memcmp(b, kPngSignature, 8) == 0; }

bool DecodeJpegPhoto(std::FILE* file, const std::uint8_t* data, std::size_t size, const OPhotoRequest& request,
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

// Copies BGRA rows into the picture and its mask (255 - alpha).
void StoreWithMask(const std::vector<std::uint8_t>& bgra, OBitmap* picture) {
  const int w = picture->Width(), h = picture->Height();
  std::uint8_t* mask = picture->EnsureMask();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = &bgra[static_cast<std::size_t>(y) * w * 4];
    std::uint8_t* out = picture->Row(y);
    std::uint8_t* maskRow = mask + static_cast<std::size_t>(h - 1 - y) * w;
    for (int x = 0; x < w; ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      maskRow[x] = static_cast<std::uint8_t>(255 - in[3]);
    }
  }
}

bool DecodePngPhoto(std::FILE* file, const std::uint8_t* data, std::size_t size, const OPhotoRequest& request,
                    OBitmap* picture, OPhotoInfo* info, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const int begun = file ? png_image_begin_read_from_stdio(&image, file)
                         : png_image_begin_read_from_memory(&image, data, size);
  if (!begun) {
    *error = std::string("not a decodable PNG: ") + image.message;
    return false;
  }
  const long long w = image.width, h = image.height;
  info->storedWidth = static_cast<int>(w);
  info->storedHeight = static_cast<int>(h);
  auto fail = [&](const std::string& why) {
    png_image_free(&image);
    *error = why;
    return false;
  };
  if (w > kLargestPictureSide || h > kLargestPictureSide || w * h > kPhotoPixelBudget)
    return fail("PNG of " + std::to_string(w) + "x" + std::to_string(h) + " pixels refused (more than " +
                std::to_string(kPhotoPixelBudget) + " pixels or " + std::to_string(kLargestPictureSide) +
                " on a side)");
  if (!picture->Create(static_cast<int>(w), static_cast<int>(h), -1)) return fail("no memory for the picture");
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  int finished;
  if (alpha && request.keepAlpha) {
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w * h * 4));
    finished = png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr);
    if (finished) StoreWithMask(bgra, picture);
  } else {
    // Straight into the bitmap, whose rows lie bottom-up: a negative stride.
    image.format = PNG_FORMAT_BGR;
    const png_color white = {255, 255, 255};
    finished = png_image_finish_read(&image, &white, picture->Row(static_cast<int>(h) - 1), -picture->Pitch(), nullptr);
  }
  if (!finished) {
    *error = std::string("not a decodable PNG: ") + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

bool Decode(std::FILE* file, const std::uint8_t* head, std::size_t headSize, const std::uint8_t* data,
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

}  // namespace

bool FitForSketch(OBitmap* picture) {
  if (picture->Width() < kPhotoSideLimit && picture->Height() < kPhotoSideLimit) return true;
  OBitmap fitted;
  return ScaleDownToFit(*picture, kPhotoScaledSide, kPhotoScaledSide, &fitted) && picture->Share(&fitted);
}

bool LooksLikePhoto(const std::uint8_t* data, std::size_t size) { return IsJpeg(data, size) || IsPng(data, size); }

bool DecodePhoto(const std::uint8_t* data, std::size_t size, const OPhotoRequest& request, OBitmap* picture,
                 OPhotoInfo* info, std::string* error) {
  return Decode(nullptr, data, size, data, size, request, picture, info, error);
}

bool ReadPhoto(const std::string& path, const OPhotoRequest& request, OBitmap* picture, OPhotoInfo* info,
               std::string* error) {
  // A FIFO or a device named like a photo would block or never end.
  if (!platform::IsRegularFile(path)) {
    *error = "not a readable file";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot open the file";
    return false;
  }
  std::uint8_t head[8];
  const std::size_t headSize = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  const bool ok = Decode(file, head, headSize, nullptr, 0, request, picture, info, error);
  std::fclose(file);
  return ok;
}
