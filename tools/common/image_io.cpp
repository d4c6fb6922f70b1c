/*
 * Turns picture files into bitmaps, and bitmaps into PNG files or JPEG bytes in memory. Loading
 * goes by a file's first bytes: the clip signature leads to the clip loader and its first image,
 * anything that looks like a photo to the photo reader. Both PNG savers share one writer and
 * differ only in whether the mask becomes an alpha channel. Bitmap rows hold blue, green, red, so
 * both encoders swap the outer two bytes of each pixel.
 */
#include "tools/common/image_io.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "framework/clip.h"
#include "platform/files.h"

bool LoadPicture(const std::string& path, const OPhotoRequest& request, OBitmap* bitmap, std::string* error,
                 OPhotoInfo* info) {
  std::uint8_t head[64] = {};
  std::size_t got = 0;
  // A path that is not a regular file is never opened here; `got` then stays 0, as for an empty
  // file.
  if (std::FILE* f = platform::IsRegularFile(path) ? std::fopen(path.c_str(), "rb") : nullptr) {
    got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
  }
  // The length test comes first, so a shorter file is not matched against the zeros that fill the
  // rest of `head`.
  if (got >= 12 && std::memcmp(head, "rendaxil clp", 12) == 0) {
    OClip clip;
    if (clip.Load(path.c_str()) && clip.FirstImage() && clip.FirstImage()->HasPixels()) {
      bitmap->Share(clip.FirstImage());
      // The photo reader gets the request itself, but a clip's image bypasses it, so the scaling
      // is done here. `info` is left untouched on this path.
      if (request.fitForSketch && !FitForSketch(bitmap)) {
        *error = "cannot scale the picture";
        return false;
      }
      return true;
    }
    *error = "a clip file without a readable image";
    return false;
  }
  // With no bytes read the format is unknown, so ReadPhoto below gets the path and its error is
  // the one reported.
  if (got > 0 && !LooksLikePhoto(head, got)) {
    *error = std::string("not a photo (") + kPhotoFormatNames + ") nor a clip file";
    return false;
  }
  return ReadPhoto(path, request, bitmap, info, error);
}

static bool WritePng(const OBitmap& bitmap, const std::string& path, bool withAlpha, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.Width());
  image.height = static_cast<png_uint_32>(bitmap.Height());
  const int w = bitmap.Width(), h = bitmap.Height();
  // Rows top first in the order PNG keeps its channels; the alpha from the
  // mask (stored bottom row first) only when asked for.
  const int channels = withAlpha ? 4 : 3;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * channels);
  const std::uint8_t* mask = bitmap.image->mask;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = bitmap.Row(y);
    std::uint8_t* out = &pixels[static_cast<std::size_t>(y) * w * channels];
    // Output row 0 takes the mask's last row: with h = 240, y = 0 reads mask row 239.
    const std::uint8_t* alpha = mask ? mask + static_cast<std::size_t>(h - 1 - y) * w : nullptr;
    for (int x = 0; x < w; ++x, in += 3, out += channels) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      // The mask holds transparency: 0 becomes alpha 255 (opaque), 255 becomes 0.
      if (withAlpha) out[3] = alpha ? static_cast<std::uint8_t>(255 - alpha[x]) : 255;
    }
  }
  image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Encoded in memory first, so the file is written the one safe way; into
  // room for the largest PNG the image can make, so it is compressed once.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::string encoded(size, '\0');
  if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr)) encoded.clear();
  if (encoded.empty()) {
    if (error) *error = std::string("cannot encode the picture: ") + image.message;
    return false;
  }
  // libpng has set `size` to the bytes really written; the unused room must not reach the file.
  encoded.resize(size);
  return platform::WriteFileReplacing(path, encoded, error);
}

bool SavePng(const OBitmap& bitmap, const std::string& path, std::string* error) {
  return WritePng(bitmap, path, false, error);
}
bool SavePngWithMask(const OBitmap& bitmap, const std::string& path, std::string* error) {
  return WritePng(bitmap, path, bitmap.image->mask != nullptr, error);
}

bool EncodeJpeg(const OBitmap& bitmap, int quality, std::vector<std::uint8_t>* out) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set before this call, and the quality after
  // it, or the defaults would replace it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(bitmap.Width()) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* in = bitmap.Row(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < bitmap.Width(); ++x) {
      row[3 * x] = in[3 * x + 2];
      row[3 * x + 1] = in[3 * x + 1];
      row[3 * x + 2] = in[3 * x];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Finishing flushes the last bytes and sets `buffer` and `size`, so the copy waits until then.
  // The library leaves freeing the buffer to the caller.
  out->assign(buffer, buffer + size);
  std::free(buffer);
  jpeg_destroy_compress(&cinfo);
  return true;
}
