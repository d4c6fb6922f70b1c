#include "framework/photo_png.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

// Shared by the error and read callbacks. A null `file` selects the bytes in memory, where
// `position` never passes `size`.
struct Context {
  std::string* error;
  platform::InputFile* file;  // or the bytes in memory:
  const std::uint8_t* data;
  std::size_t size, position;
};

// libpng requires that this does not return. The temporary string is gone by the time of the jump,
// which lands in the wrapper that is running.
void OnError(png_structp png, png_const_charp message) {
  static_cast<Context*>(png_get_error_ptr(png))->error->assign(std::string("not a decodable PNG: ") + message);
  png_longjmp(png, 1);
}

// Left empty so that libpng does not print its warnings to stderr.
void OnWarning(png_structp, png_const_charp) {}

void ReadInput(png_structp png, png_bytep out, png_size_t count) {
  Context* c = static_cast<Context*>(png_get_io_ptr(png));
  if (c->file) {
    if (!c->file->Read(out, count)) png_error(png, "the file ends early");
    return;
  }
  if (count > c->size - c->position) png_error(png, "the data ends early");
  std::memcpy(out, c->data + c->position, count);
  c->position += count;
}

// The library leaves by longjmp on an error, skipping destructors: the
// functions that call it hold no object that has one.
bool ReadHeader(png_structp png, png_infop info) {
  // Each wrapper sets its own jump target, because one set in a function that has since returned
  // is no longer valid.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// Asks for 8-bit blue, green, red, alpha rows; gives the number of passes
// (7 for an interlaced file), 0 on error.
int AskForBgra(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_expand(png);  // palettes, grey below 8 bits, transparency chunks
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Pictures without transparency get an opaque fourth byte, so all rows have four bytes a pixel.
  // A tRNS chunk has already become alpha through the expansion above.
  if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Must come before png_read_update_info, which settles the row layout. A file that is not
  // interlaced gives 1, so 0 is free to mean an error.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return passes;
}

bool ReadRows(png_structp png, std::uint8_t* row, int height, OPhotoRows* output) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int y = 0; y < height; ++y) {
    png_read_row(png, row, nullptr);
    output->Add(row);
  }
  png_read_end(png, nullptr);
  return true;
}

bool ReadWhole(png_structp png, png_bytepp rows) {
  // png_read_image runs all the interlace passes itself.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

bool Decode(png_structp png, png_infop info, const OPhotoDecodeRequest& request, OBitmap* picture, int* storedWidth,
            int* storedHeight, std::string* error) {
  // A photo (with a pixel budget) is limited by its pixels: fitted while it
  // is read it may have any side libpng takes (its own limit), kept whole
  // any side a bitmap may have.
  if (request.pixelBudget <= 0)
    png_set_user_limits(png, kLargestPictureSide, kLargestPictureSide);
  else if (request.fitLimit <= 0)
    png_set_user_limits(png, kLargestBitmapSide, kLargestBitmapSide);
  if (!ReadHeader(png, info)) return false;
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  *storedWidth = w;
  *storedHeight = h;
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  const long long budget = interlaced ? request.pixelBudget / 4 : request.pixelBudget;
  if (request.pixelBudget > 0 && static_cast<long long>(w) * h > budget) {
    *error = "PNG of " + std::to_string(w) + "x" + std::to_string(h) + " pixels refused (more than " +
             std::to_string(budget) + (interlaced ? " pixels for an interlaced file)" : " pixels)");
    return false;
  }
  const bool hasAlpha =
      (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  if (AskForBgra(png, info) == 0) return false;
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * 4) {
    *error = "not a decodable PNG: unexpected row layout";
    return false;
  }
  // The rows come with an alpha (0xFF where the file has none): only a
  // file's own alpha makes a mask.
  OPhotoDecodeRequest own = request;
  own.keepAlpha = request.keepAlpha && hasAlpha;
  OPhotoRows output;
  if (!output.Start(w, h, OPixelLayout::kBgra, own, picture)) {
    *error = "no memory for the picture";
    return false;
  }
  if (!interlaced) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4);
    return ReadRows(png, row.data(), h, &output);
  }
  // Interlaced rows are complete only after the last pass.
  std::vector<std::uint8_t> whole(static_cast<std::size_t>(w) * h * 4);
  std::vector<png_bytep> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) rows[y] = &whole[static_cast<std::size_t>(y) * w * 4];
  if (!ReadWhole(png, rows.data())) return false;
  for (int y = 0; y < h; ++y) output.Add(rows[y]);
  return true;
}

}  // namespace

bool DecodePng(platform::InputFile* file, const std::uint8_t* data, std::size_t size,
               const OPhotoDecodeRequest& request, OBitmap* picture, int* storedWidth, int* storedHeight,
               std::string* error) {
  Context context{error, file, data, size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = "no memory for the PNG decoder";
    return false;
  }
  png_set_read_fn(png, &context, ReadInput);
  const bool ok = Decode(png, info, request, picture, storedWidth, storedHeight, error);
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}
