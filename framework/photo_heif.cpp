// HEIF photos with libheif: HEIC (HEVC pictures, as phones store them) and
// AVIF (AV1). The file's own transforms (rotation, mirror, crop) are
// applied by the library as it decodes.
#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "framework/exif.h"
#include "framework/heif_canvas.h"
#include "framework/heif_references.h"
#include "framework/photo_decoders.h"

namespace {

// The largest EXIF block looked at; a camera's is a few dozen KiB.
constexpr std::size_t kLargestExif = 1 << 20;

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// The library's message on one line.
bool Failed(const heif_error& e, const char* format, std::string* error) {
  if (e.code == heif_error_Ok) return false;
  std::string message = e.message;
  for (char& c : message)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  *error = std::string("not a decodable ") + format + ": " + message;
  return true;
}

// The date taken from the image's EXIF block. HEIF stores it after a
// 4-byte offset to the TIFF header.
OPhotoDate DateTaken(heif_image_handle* handle) {
  heif_item_id id;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return OPhotoDate();
  const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
  if (size < 4 || size > kLargestExif) return OPhotoDate();
  std::vector<std::uint8_t> block(size);
  if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return OPhotoDate();
  const std::size_t offset = static_cast<std::size_t>(block[0]) << 24 | block[1] << 16 | block[2] << 8 | block[3];
  OExifFields fields;
  if (offset > size - 4 || !ReadExif(block.data() + 4 + offset, size - 4 - offset, &fields)) return OPhotoDate();
  return fields.taken;
}

// YCbCr to RGB: the luma weights of red and blue, and whether the values
// use the full 0..255 range (else 16..235, chroma 16..240).
struct OYcbcrMatrix {
  float kr = 0.299f, kb = 0.114f;  // BT.601, the library's choice without a profile
  bool fullRange = true;
};

// The matrix of the image's colour profile; false for one not converted
// here (the library's RGB conversion takes those).
bool MatrixOf(const heif_image_handle* handle, OYcbcrMatrix* matrix) {
  heif_color_profile_nclx* nclx = nullptr;
  // The library may give a profile with an error (a value it does not
  // know): it is freed either way, and not used then.
  const bool read = heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
  if (!read || !nclx) {
    if (nclx) heif_nclx_color_profile_free(nclx);
    return !nclx;  // a profile of values unknown: the library converts
  }
  bool known = true;
  switch (nclx->matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_709_5:
      matrix->kr = 0.2126f;
      matrix->kb = 0.0722f;
      break;
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
      matrix->kr = 0.2627f;
      matrix->kb = 0.0593f;
      break;
    case heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G:
    case heif_matrix_coefficients_ITU_R_BT_601_6:
    case heif_matrix_coefficients_unspecified: break;
    default: known = false;
  }
  matrix->fullRange = nclx->full_range_flag != 0;
  heif_nclx_color_profile_free(nclx);
  return known;
}

bool Is8Bit420(const heif_image* image) {
  if (heif_image_get_colorspace(image) != heif_colorspace_YCbCr ||
      heif_image_get_chroma_format(image) != heif_chroma_420)
    return false;
  for (heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr})
    if (heif_image_get_bits_per_pixel_range(image, channel) != 8) return false;
  return true;
}

std::uint8_t Clamped(float v) { return static_cast<std::uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v + 0.5f); }

// One row of RGB from the luma row and the chroma rows (half as wide; each
// chroma sample serves two by two pixels).
void RgbRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int width, const OYcbcrMatrix& m,
            std::uint8_t* out) {
  const float kg = 1 - m.kr - m.kb;
  const float yScale = m.fullRange ? 1.0f : 255.0f / 219.0f, cScale = m.fullRange ? 1.0f : 255.0f / 224.0f;
  const float yOffset = m.fullRange ? 0.0f : 16.0f;
  const float crToR = 2 * (1 - m.kr) * cScale, cbToB = 2 * (1 - m.kb) * cScale;
  const float cbToG = 2 * m.kb * (1 - m.kb) / kg * cScale, crToG = 2 * m.kr * (1 - m.kr) / kg * cScale;
  for (int x = 0; x < width; ++x, out += 3) {
    const float y = (luma[x] - yOffset) * yScale;
    const float u = cb[x >> 1] - 128.0f, v = cr[x >> 1] - 128.0f;
    out[0] = Clamped(y + crToR * v);
    out[1] = Clamped(y - cbToG * u - crToG * v);
    out[2] = Clamped(y + cbToB * u);
  }
}

bool RowsFromPlanes(const heif_image* image, const OYcbcrMatrix& matrix, int width, int height,
                    const OPhotoDecodeRequest& request, OBitmap* picture, const char* format, std::string* error) {
  int yStride = 0, cbStride = 0, crStride = 0;
  const std::uint8_t* luma = heif_image_get_plane_readonly(image, heif_channel_Y, &yStride);
  const std::uint8_t* cb = heif_image_get_plane_readonly(image, heif_channel_Cb, &cbStride);
  const std::uint8_t* cr = heif_image_get_plane_readonly(image, heif_channel_Cr, &crStride);
  const int w = heif_image_get_width(image, heif_channel_Y), h = heif_image_get_height(image, heif_channel_Y);
  const int cw = heif_image_get_width(image, heif_channel_Cb), ch = heif_image_get_height(image, heif_channel_Cb);
  if (!luma || !cb || !cr || w <= 0 || h <= 0 ||
      static_cast<long long>(w) * h > static_cast<long long>(width) * height || cw < (w + 1) / 2 || ch < (h + 1) / 2 ||
      heif_image_get_width(image, heif_channel_Cr) < cw || heif_image_get_height(image, heif_channel_Cr) < ch) {
    *error = std::string("not a decodable ") + format + ": no picture in it";
    return false;
  }
  OPhotoRows rows;
  if (!rows.Start(w, h, OPixelLayout::kRgb, request, picture)) {
    *error = "no memory for the picture";
    return false;
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    RgbRow(luma + static_cast<std::size_t>(y) * yStride, cb + static_cast<std::size_t>(y >> 1) * cbStride,
           cr + static_cast<std::size_t>(y >> 1) * crStride, w, matrix, rgb.data());
    rows.Add(rgb.data());
  }
  return true;
}

// The library decodes a picture at the size its 'ispe' gives, before the
// crop that makes the size the handle tells, and a grid or an overlay on
// the canvas its own header gives, which the 'ispe' does not bound: both
// are checked before any pixel is decoded.
std::string RefusedBeforeDecoding(const std::uint8_t* data, std::size_t size, const heif_image_handle* handle,
                                  long long budget, const char* format) {
  const long long storedWidth = heif_image_handle_get_ispe_width(handle);
  const long long storedHeight = heif_image_handle_get_ispe_height(handle);
  std::string refused = RefusedBySize(format, storedWidth, storedHeight, budget);
  if (!refused.empty()) return refused;
  const std::string parts = HeifPartsNotDecodable(data, size);
  if (!parts.empty()) return std::string("not a decodable ") + format + ": " + parts;
  OHeifCanvas canvas;
  if (!LargestHeifCanvas(data, size, &canvas))
    return std::string("not a decodable ") + format + ": its item tables cannot be read";
  const long long shown =
      static_cast<long long>(heif_image_handle_get_width(handle)) * heif_image_handle_get_height(handle);
  if (HeifCanvasPixels(canvas) > static_cast<unsigned long long>(std::max(storedWidth * storedHeight, shown)))
    return std::string("not a decodable ") + format + ": a canvas of " + std::to_string(canvas.width) + "x" +
           std::to_string(canvas.height) + " pixels for a picture of " + std::to_string(storedWidth) + "x" +
           std::to_string(storedHeight);
  return std::string();
}

// The longest side a coded picture of `handle` may have: its 'ispe' size
// rounded up to the largest coding block (64 pixels for HEVC and AV1).
int CodedSideLimit(const heif_image_handle* handle) {
  const long long side =
      std::max<long long>(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
  return static_cast<int>(std::min<long long>(kLargestBitmapSide, (side + 63) / 64 * 64));
}

}  // namespace

bool DecodeHeif(const std::uint8_t* data, std::size_t size, const OPhotoDecodeRequest& request, OBitmap* picture,
                OPhotoInfo* info, std::string* error) {
  const char* format = info->format;
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) {
    *error = "no memory for the HEIF decoder";
    return false;
  }
  // The library's own limit on a side, which it checks on grids and
  // overlays as it builds them: even a damaged description the checks
  // below cannot read stays within four times the budget (a panorama may
  // be four times as long as it is high).
  const long long side =
      request.pixelBudget > 0 ? static_cast<long long>(std::sqrt(4.0 * request.pixelBudget)) : kLargestBitmapSide;
  heif_context_set_maximum_image_size_limit(context.get(),
                                            static_cast<int>(std::min<long long>(side, kLargestBitmapSide)));
  if (Failed(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr), format, error))
    return false;
  heif_image_handle* rawHandle = nullptr;
  if (Failed(heif_context_get_primary_image_handle(context.get(), &rawHandle), format, error)) return false;
  std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  info->storedWidth = width;
  info->storedHeight = height;
  const std::string refused = RefusedBySize(format, width, height, request.pixelBudget);
  if (!refused.empty()) {
    *error = refused;
    return false;
  }
  if (width <= 0 || height <= 0) {
    *error = std::string("not a decodable ") + format + ": no picture size";
    return false;
  }
  *error = RefusedBeforeDecoding(data, size, handle.get(), request.pixelBudget, format);
  if (!error->empty()) return false;
  // The coded pictures' own headers may claim far more than the 'ispe' does:
  // none is decoded beyond the longer side of the picture (a coded picture
  // is the 'ispe' size rounded up to whole coding blocks, a tile less).
  heif_context_set_maximum_image_size_limit(context.get(), CodedSideLimit(handle.get()));
  info->taken = DateTaken(handle.get());
  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) {
    *error = "no memory for the HEIF decoder";
    return false;
  }
  options->convert_hdr_to_8bit = 1;
  options->strict_decoding = 1;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  // 8-bit pictures (phones and most encoders store 4:2:0) are taken as
  // YCbCr 4:2:0 planes and turned into rows here, a row at a time, without
  // a whole picture in RGB beside the planes.
  heif_image* rawImage = nullptr;
  OYcbcrMatrix matrix;
  if (!alpha && heif_image_handle_get_luma_bits_per_pixel(handle.get()) == 8 &&
      heif_image_handle_get_chroma_bits_per_pixel(handle.get()) == 8 && MatrixOf(handle.get(), &matrix)) {
    if (Failed(heif_decode_image(handle.get(), &rawImage, heif_colorspace_YCbCr, heif_chroma_420, options.get()),
               format, error))
      return false;
    std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    if (Is8Bit420(image.get()))
      return RowsFromPlanes(image.get(), matrix, width, height, request, picture, format, error);
  }
  if (Failed(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()),
             format, error))
    return false;
  std::unique_ptr<heif_image, ImageRelease> image(rawImage);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!plane || w <= 0 || h <= 0 || static_cast<long long>(w) * h > static_cast<long long>(width) * height) {
    *error = std::string("not a decodable ") + format + ": no picture in it";
    return false;
  }
  OPhotoRows rows;
  if (!rows.Start(w, h, alpha ? OPixelLayout::kRgba : OPixelLayout::kRgb, request, picture)) {
    *error = "no memory for the picture";
    return false;
  }
  for (int y = 0; y < h; ++y) rows.Add(plane + static_cast<std::size_t>(y) * stride);
  return true;
}
