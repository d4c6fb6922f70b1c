// JPEG decoding into an OBitmap with libjpeg, through a data source of our
// own that reads either an open file or a block of memory.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "framework/bitmap.h"
#include "framework/exif.h"
#include "framework/jpeg_decode.h"

namespace {

constexpr int kInputBufferSize = 4096;
// Larger pictures are refused rather than allocated.
constexpr JDIMENSION kMaxSide = kLargestPictureSide;
// The library's own working memory (a progressive picture keeps all its
// coefficients) for decodes with a pixel budget; beyond it the decode fails.
constexpr long kBudgetedWorkingMemory = 192L << 20;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  std::string* message;  // null: the library prints to stderr
  bool strict;
  void (*libraryEmit)(j_common_ptr, int);
};

void OutputMessage(j_common_ptr cinfo) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  *err->message = text;
}

void ErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// The warnings that tell of damaged picture data: a truncated file, bad
// entropy codes, markers out of place. Others (an unknown JFIF revision, an
// unknown Adobe transform code) leave the picture whole.
bool TellsOfCorruptData(int code) {
  switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL: return true;
    default: return false;
  }
}

// Warnings (level -1) about corrupt data end a strict decode.
void EmitMessage(j_common_ptr cinfo, int level) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0 && err->strict && TellsOfCorruptData(cinfo->err->msg_code)) ErrorExit(cinfo);
  (*err->libraryEmit)(cinfo, level);
}

struct Source {
  jpeg_source_mgr pub;
  platform::InputFile* file;  // file form
  const std::uint8_t* data;   // memory form
  std::size_t size, position;
  JOCTET* buffer;
  bool startOfFile;
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<Source*>(cinfo->src)->startOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  Source* src = reinterpret_cast<Source*>(cinfo->src);
  std::size_t count;
  if (src->file) {
    count = src->file->ReadSome(src->buffer, kInputBufferSize);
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

void UseSource(j_decompress_ptr cinfo, platform::InputFile* file, const std::uint8_t* data, std::size_t size) {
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

// The EXIF block, looked for in one APP1 segment at a time: a file of many
// large segments costs no more memory than one.
struct SExifScan {
  bool found = false;
  OExifFields fields;
  JOCTET* segment = nullptr;  // room for one segment, from the decoder's pool
};

// Copies `count` bytes from the source (which never suspends) to `out`.
void TakeBytes(j_decompress_ptr cinfo, JOCTET* out, std::size_t count) {
  jpeg_source_mgr* src = cinfo->src;
  while (count > 0) {
    if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
    const std::size_t part = std::min(count, src->bytes_in_buffer);
    std::memcpy(out, src->next_input_byte, part);
    src->next_input_byte += part;
    src->bytes_in_buffer -= part;
    out += part;
    count -= part;
  }
}

// APP1 segments: until one holds an EXIF block, each is read and looked
// at; the rest (XMP, say) are skipped.
boolean ReadApp1(j_decompress_ptr cinfo) {
  auto* scan = static_cast<SExifScan*>(cinfo->client_data);
  JOCTET lengthBytes[2];
  TakeBytes(cinfo, lengthBytes, 2);
  const long length = ((lengthBytes[0] << 8) | lengthBytes[1]) - 2L;
  if (length <= 0) return TRUE;
  if (scan->found) {
    (*cinfo->src->skip_input_data)(cinfo, length);
    return TRUE;
  }
  if (!scan->segment)
    scan->segment =
        static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, 0xFFFF));
  TakeBytes(cinfo, scan->segment, static_cast<std::size_t>(length));
  // Only an APP1 segment that starts so is EXIF; ReadExif alone would
  // also take a bare TIFF structure.
  scan->found = length >= 6 && std::memcmp(scan->segment, "Exif\0\0", 6) == 0 &&
                ReadExif(scan->segment, static_cast<std::size_t>(length), &scan->fields);
  return TRUE;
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

// The largest power-of-two reduction whose long side still reaches `keep`.
int ScaleDenominator(JDIMENSION width, JDIMENSION height, int keep) {
  if (keep <= 0) return 1;
  const JDIMENSION longSide = std::max(width, height);
  int denom = 1;
  while (denom < 8 && (longSide + 2 * denom - 1) / (2 * denom) >= static_cast<JDIMENSION>(keep)) denom *= 2;
  return denom;
}

// The decode itself, under the error jump of DecodeWithErrorJump. Its
// variables are all made after the setjmp, so none is needed after a jump.
bool DecodeSteps(jpeg_decompress_struct& cinfo, ErrorManager& err, OBitmap& bitmap, platform::InputFile* file,
                 const std::uint8_t* data, std::size_t size, const OJpegRequest& request, OJpegResult* result) {
  OJpegResult ignored;
  if (!result) result = &ignored;
  jpeg_create_decompress(&cinfo);
  if (request.pixelBudget > 0) cinfo.mem->max_memory_to_use = kBudgetedWorkingMemory;
  UseSource(&cinfo, file, data, size);
  SExifScan scan;
  if (request.readExif) {
    cinfo.client_data = &scan;
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, ReadApp1);
  }
  jpeg_read_header(&cinfo, TRUE);
  result->storedWidth = static_cast<int>(cinfo.image_width);
  result->storedHeight = static_cast<int>(cinfo.image_height);
  auto refuse = [&](const std::string& why) {
    if (err.message)
      *err.message = why;
    else
      std::fprintf(stderr, "%s\n", why.c_str());
    jpeg_destroy_decompress(&cinfo);
    return false;
  };
  // A photo (with a pixel budget) is limited by its pixels and libjpeg's
  // own largest side alone: a 30000x10 panorama is a small picture.
  if (request.pixelBudget <= 0 && (cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide))
    return refuse("JPEG of " + std::to_string(cinfo.image_width) + "x" + std::to_string(cinfo.image_height) +
                  " pixels refused (larger than " + std::to_string(kMaxSide) + " on a side)");
  result->orientation = scan.fields.orientation;
  result->taken = scan.fields.taken;
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(ScaleDenominator(cinfo.image_width, cinfo.image_height, request.keepSide));
  jpeg_calc_output_dimensions(&cinfo);
  const long long pixels = static_cast<long long>(cinfo.output_width) * cinfo.output_height;
  if (request.pixelBudget > 0 && pixels > request.pixelBudget)
    return refuse("JPEG of " + std::to_string(cinfo.image_width) + "x" + std::to_string(cinfo.image_height) +
                  " pixels refused (" + std::to_string(pixels) + " pixels to decode, more than the budget of " +
                  std::to_string(request.pixelBudget) + ")");
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  const int components = cinfo.output_components;
  if (components != 1 && components != 3 && components != 4) return refuse("unsupported JPEG colour layout");
  if (!bitmap.Create(width, height, -1)) return refuse("no memory for the picture");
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

// The library's errors come back here through ErrorExit's longjmp. The
// decoder's state (cinfo, err) belongs to the caller, and this frame changes
// nothing after the setjmp, so all of it is still good after a jump.
bool DecodeWithErrorJump(jpeg_decompress_struct& cinfo, ErrorManager& err, OBitmap& bitmap, platform::InputFile* file,
                         const std::uint8_t* data, std::size_t size, const OJpegRequest& request, OJpegResult* result) {
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  return DecodeSteps(cinfo, err, bitmap, file, data, size, request, result);
}

}  // namespace

bool DecodeJpeg(OBitmap& bitmap, platform::InputFile* file, const std::uint8_t* data, std::size_t size,
                const OJpegRequest& request, OJpegResult* result) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.libraryEmit = err.pub.emit_message;
  err.pub.emit_message = EmitMessage;
  err.message = result ? result->message : nullptr;
  err.strict = request.strict;
  if (err.message) err.pub.output_message = OutputMessage;
  return DecodeWithErrorJump(cinfo, err, bitmap, file, data, size, request, result);
}

bool OBitmap::LoadJpeg(const char* path) {
  platform::InputFile file;
  if (!file.Open(path, kLargestPictureFile)) return false;
  return DecodeJpeg(*this, &file, nullptr, 0, OJpegRequest(), nullptr);
}

bool OBitmap::LoadJpegFromMemory(const std::uint8_t* data, std::size_t size) {
  return DecodeJpeg(*this, nullptr, data, size, OJpegRequest(), nullptr);
}
