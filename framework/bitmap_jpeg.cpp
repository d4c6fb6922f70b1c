// JPEG decoding into an OBitmap with libjpeg, through a data source of our
// own that reads either an open file or a block of memory.
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "framework/bitmap.h"

namespace {

constexpr int kInputBufferSize = 4096;
// Larger pictures are refused rather than allocated.
constexpr JDIMENSION kMaxSide = kLargestPictureSide;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

struct Source {
  jpeg_source_mgr pub;
  FILE* file;                  // file form
  const std::uint8_t* data;    // memory form
  std::size_t size, position;
  JOCTET* buffer;
  bool startOfFile;
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<Source*>(cinfo->src)->startOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  Source* src = reinterpret_cast<Source*>(cinfo->src);
  std::size_t count;
  if (src->file) {
    count = std::fread(src->buffer, 1, kInputBufferSize, src->file);
  } else {
    count = std::min<std::size_t>(kInputBufferSize, src->size - src->position);
    std::memcpy(src->buffer, src->data + src->position, count);
    src->position += count;
  }
  if (count == 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    count = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = count;
  src->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  Source* src = reinterpret_cast<Source*>(cinfo->src);
  while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= count;
}

void TermSource(j_decompress_ptr) {}

void UseSource(j_decompress_ptr cinfo, FILE* file, const std::uint8_t* data, std::size_t size) {
  if (!cinfo->src) {
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(Source)));
    Source* src = reinterpret_cast<Source*>(cinfo->src);
    src->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kInputBufferSize));
  }
  Source* src = reinterpret_cast<Source*>(cinfo->src);
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->file = file;
  src->data = data;
  src->size = size;
  src->position = 0;
}

// Stores one decoded row in the bitmap's blue, green, red order.
void StoreRow(std::uint8_t* out, const JSAMPLE* in, int width, int components) {
  if (components == 3) {
    for (int x = 0; x < width; ++x, out += 3, in += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  } else if (components == 1) {
    for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
  } else {  // Adobe CMYK, stored inverted
    for (int x = 0; x < width; ++x, out += 3, in += 4) {
      out[0] = static_cast<std::uint8_t>(in[2] * in[3] / 255);
      out[1] = static_cast<std::uint8_t>(in[1] * in[3] / 255);
      out[2] = static_cast<std::uint8_t>(in[0] * in[3] / 255);
    }
  }
}

bool Decode(OBitmap& bitmap, FILE* file, const std::uint8_t* data, std::size_t size) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  UseSource(&cinfo, file, data, size);
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide) {
    std::fprintf(stderr, "JPEG of %ux%u pixels refused (larger than %u on a side)\n", cinfo.image_width,
                 cinfo.image_height, kMaxSide);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  const int components = cinfo.output_components;
  if ((components != 1 && components != 3 && components != 4) || !bitmap.Create(width, height, -1)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(width * components), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, row, 1);
    StoreRow(bitmap.Row(y), row[0], width, components);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool OBitmap::LoadJpeg(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool ok = Decode(*this, file, nullptr, 0);
  std::fclose(file);
  return ok;
}

bool OBitmap::LoadJpegFromMemory(const std::uint8_t* data, std::size_t size) {
  return Decode(*this, nullptr, data, size);
}
