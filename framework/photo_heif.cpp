// HEIF photos with libheif: HEIC (HEVC pictures, as phones store them) and
// AVIF (AV1). The file's own transforms (rotation, mirror, crop) are
// applied by the library as it decodes.
#include <libheif/heif.h>

#include <memory>
#include <vector>

#include "framework/exif.h"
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

}  // namespace

bool DecodeHeif(const std::uint8_t* data, std::size_t size, const OPhotoDecodeRequest& request, OBitmap* picture,
                OPhotoInfo* info, std::string* error) {
  const char* format = info->format;
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) {
    *error = "no memory for the HEIF decoder";
    return false;
  }
  heif_context_set_maximum_image_size_limit(context.get(), kLargestBitmapSide);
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
  info->taken = DateTaken(handle.get());
  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) {
    *error = "no memory for the HEIF decoder";
    return false;
  }
  options->convert_hdr_to_8bit = 1;
  options->strict_decoding = 1;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  heif_image* rawImage = nullptr;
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
