// WebP photos with libwebp: a still picture decoded scaled to the size it
// is sketched at, an animation's first frame composed on its canvas.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

#include "framework/exif.h"
#include "framework/photo_decoders.h"

namespace {

const char* StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "corrupt data";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the file ends early";
    default: return "cannot decode";
  }
}

// Returns false so that a caller can set the message and fail in one statement.
bool Refuse(std::string* error, const std::string& why) {
  *error = "not a decodable WebP: " + why;
  return false;
}

// The EXIF chunk of an extended file, when it has one.
OExifFields ReadExifChunk(const WebPData& webp) {
  // A file that cannot be demuxed or has no EXIF chunk yields the default fields; neither stops
  // the decoding.
  OExifFields fields;
  if (WebPDemuxer* demux = WebPDemux(&webp)) {
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
      // The fields are read out before the iterator and the demuxer that give access to the chunk
      // are released.
      ReadExif(chunk.chunk.bytes, chunk.chunk.size, &fields);
      WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
  }
  return fields;
}

// Takes the first composed canvas at full size and leaves any fitting to OPhotoRows, unlike
// DecodeStill, where the library scales. Once the decoder exists, a failure only clears `ok`, so
// that every way out passes the one delete at the end.
bool DecodeFirstFrame(const WebPData& webp, const OPhotoDecodeRequest& request, OBitmap* picture, std::string* error) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return Refuse(error, "library version mismatch");
  // Must agree with the kBgra layout given to Start and with the 4 bytes per pixel used to step
  // through the canvas.
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&webp, &options);
  if (!decoder) return Refuse(error, "corrupt animation");
  WebPAnimInfo anim;
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  bool ok = WebPAnimDecoderGetInfo(decoder, &anim) && WebPAnimDecoderGetNext(decoder, &canvas, &timestamp);
  if (!ok) Refuse(error, "corrupt first frame");
  OPhotoRows rows;
  if (ok && !rows.Start(static_cast<int>(anim.canvas_width), static_cast<int>(anim.canvas_height), OPixelLayout::kBgra,
                        request, picture)) {
    *error = "no memory for the picture";
    ok = false;
  }
  // The canvas belongs to the decoder, so its rows are used up before the decoder is deleted.
  for (std::uint32_t y = 0; ok && y < anim.canvas_height; ++y)
    rows.Add(canvas + static_cast<std::size_t>(y) * anim.canvas_width * 4);
  WebPAnimDecoderDelete(decoder);
  return ok;
}

// Decodes into a buffer of the library's own, already scaled where fitting applies, then copies it
// through OPhotoRows, which lays alpha on white or keeps it as the mask.
bool DecodeStill(const std::uint8_t* data, std::size_t size, const WebPBitstreamFeatures& features,
                 const OPhotoDecodeRequest& request, OBitmap* picture, std::string* error) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return Refuse(error, "library version mismatch");
  const bool alpha = features.has_alpha != 0;
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  // The library scales while it decodes (by area averaging, as the rows
  // would be), so a large photo is never held at its full size.
  const bool keepAlpha = request.keepAlpha && alpha;
  // The same test as in OPhotoRows::Start, which then sees the scaled size. With fitLimit 1000 and
  // fitSide 500, a 2000x1000 photo is decoded at 500x250, and Start, finding both sides below
  // 1000, leaves it so. If the two tests differed, a picture could be scaled twice or missed.
  if (!keepAlpha && request.fitLimit > 0 &&
      (features.width >= request.fitLimit || features.height >= request.fitLimit)) {
    config.options.use_scaling = 1;
    FittedSize(features.width, features.height, request.fitSide, request.fitSide, &config.options.scaled_width,
               &config.options.scaled_height);
  }
  const VP8StatusCode status = WebPDecode(data, size, &config);
  if (status != VP8_STATUS_OK) {
    // The output buffer is released on failure as well as after the copy.
    WebPFreeDecBuffer(&config.output);
    return Refuse(error, StatusText(status));
  }
  const WebPRGBABuffer& out = config.output.u.RGBA;
  OPhotoRows rows;
  bool ok = rows.Start(config.output.width, config.output.height, alpha ? OPixelLayout::kBgra : OPixelLayout::kBgr,
                       request, picture);
  if (!ok) *error = "no memory for the picture";
  // Rows are stepped by the buffer's stride, which need not equal the width times the pixel size.
  for (int y = 0; ok && y < config.output.height; ++y) rows.Add(out.rgba + static_cast<std::size_t>(y) * out.stride);
  WebPFreeDecBuffer(&config.output);
  return ok;
}

// The canvas size of an extended file's header (24-bit sides less one,
// little-endian), which may claim more than its picture holds; false for a
// simple file, whose picture header the library reads.
bool CanvasSize(const std::uint8_t* data, std::size_t size, long long* width, long long* height) {
  // The chunk name follows the 12-byte RIFF header, and the two sides end at byte 29, hence the
  // minimum of 30. Width bytes FF 03 00 read as 1023, which means 1024.
  if (size < 30 || std::memcmp(data + 12, "VP8X", 4) != 0) return false;
  *width = 1 + (data[24] | data[25] << 8 | data[26] << 16);
  *height = 1 + (data[27] | data[28] << 8 | data[29] << 16);
  return true;
}

}  // namespace

// Checks sizes before any pixels are decoded: first the canvas an extended header claims, then the
// size the library reports. The EXIF fields are filled in before decoding, so they are set even
// when the decoding itself fails.
bool DecodeWebp(const std::uint8_t* data, std::size_t size, const OPhotoDecodeRequest& request, OBitmap* picture,
                OPhotoInfo* info, std::string* error) {
  info->format = "WebP";
  long long canvasWidth = 0, canvasHeight = 0;
  if (CanvasSize(data, size, &canvasWidth, &canvasHeight)) {
    *error = RefusedBySize("WebP", canvasWidth, canvasHeight, request.pixelBudget);
    // An accepted canvas leaves `error` empty. A refusal here comes before the stored size is set.
    if (!error->empty()) return false;
  }
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data, size, &features);
  if (status != VP8_STATUS_OK) return Refuse(error, StatusText(status));
  info->storedWidth = features.width;
  info->storedHeight = features.height;
  // Needed although the canvas was checked, since a simple file has no canvas header and gets its
  // only size check here.
  const std::string refused = RefusedBySize("WebP", features.width, features.height, request.pixelBudget);
  if (!refused.empty()) {
    *error = refused;
    return false;
  }
  const WebPData webp{data, size};
  const OExifFields exif = ReadExifChunk(webp);
  info->orientation = exif.orientation;
  info->taken = exif.taken;
  return features.has_animation ? DecodeFirstFrame(webp, request, picture, error)
                                : DecodeStill(data, size, features, request, picture, error);
}
