// heif_turn IN OUT ORIENTATION: writes IN's primary image (a HEIC made by
// heif-enc) again as HEIC, with the rotation and mirror boxes that show it
// turned as the EXIF orientation ORIENTATION (1..8) would, and IN's EXIF
// block. heif-enc cannot write those boxes; phones do.
#include <libheif/heif.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool Check(const heif_error& e, const char* what) {
  if (e.code == heif_error_Ok) return true;
  std::fprintf(stderr, "heif_turn: %s: %s\n", what, e.message);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: heif_turn IN.heic OUT.heic ORIENTATION\n");
    return 2;
  }
  heif_context* in = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  if (!Check(heif_context_read_from_file(in, argv[1], nullptr), "read") ||
      !Check(heif_context_get_primary_image_handle(in, &handle), "primary image") ||
      !Check(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr), "decode"))
    return 1;
  heif_context* out = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  if (!Check(heif_context_get_encoder_for_format(out, heif_compression_HEVC, &encoder), "encoder")) return 1;
  heif_encoder_set_lossy_quality(encoder, 90);
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = static_cast<heif_orientation>(std::atoi(argv[3]));
  heif_image_handle* written = nullptr;
  if (!Check(heif_context_encode_image(out, image, encoder, options, &written), "encode")) return 1;
  // The EXIF block goes along, its orientation as it was (phones keep it).
  heif_item_id exif;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &exif, 1) == 1) {
    std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle, exif));
    if (block.size() > 4 && heif_image_handle_get_metadata(handle, exif, block.data()).code == heif_error_Ok &&
        !Check(heif_context_add_exif_metadata(out, written, block.data() + 4, static_cast<int>(block.size() - 4)),
               "EXIF"))
      return 1;
  }
  if (!Check(heif_context_write_to_file(out, argv[2]), "write")) return 1;
  heif_image_handle_release(written);
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(out);
  heif_context_free(in);
  return 0;
}
