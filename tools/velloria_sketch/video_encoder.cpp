#include "tools/velloria_sketch/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "platform/files.h"
#include "tools/velloria_sketch/encoder_settings.h"
#include "tools/velloria_sketch/gif_palette.h"

namespace {

std::string Explain(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

bool Fail(std::string* error, const std::string& what, int code) {
  if (error) *error = what + ": " + Explain(code);
  return false;
}

}  // namespace

struct VideoEncoder::State {
  ~State() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    sws_freeContext(scaler);
  }

  const EncoderSettings* settings = nullptr;
  platform::FileInProgress file;
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;       // canvas to 4:2:0
  std::optional<GifPalette> palette;  // canvas to a GIF's indices
  long long nextPts = 0;              // the frame time at which the next canvas starts
  // The converted canvas waits in `frame` until the next different one
  // starts (or the end comes), so that it goes to the encoder with its
  // length known.
  bool holding = false, changedSinceHeld = true;
  long long heldPts = 0, heldFrames = 0;
  // The lengths of the frames in the encoder, by their time, for their packets.
  std::map<long long, long long> lengths;

  // Hands the frame (or the end, for null) to the encoder and writes out
  // what it has ready.
  bool Encode(const AVFrame* input, std::string* error) {
    int code = avcodec_send_frame(codec, input);
    if (code < 0) return Fail(error, "cannot encode a frame", code);
    for (;;) {
      code = avcodec_receive_packet(codec, packet);
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return Fail(error, "cannot encode a frame", code);
      const auto length = lengths.find(packet->pts);
      if (length != lengths.end()) {
        packet->duration = length->second;
        lengths.erase(length);
      }
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      code = av_interleaved_write_frame(format, packet);
      if (code < 0) return Fail(error, "cannot write", code);
    }
  }

  // Hands the held canvas to the encoder.
  bool SendHeld(std::string* error) {
    holding = false;
    frame->pts = heldPts;
    lengths[heldPts] = heldFrames;
    return Encode(frame, error);
  }

  void Convert(const OBitmap& canvas) {
    if (palette) {
      for (int y = 0; y < canvas.Height(); ++y)
        palette->MapRow(canvas.Row(y), canvas.Width(),
                        frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0]);
      return;
    }
    // The canvas's rows are stored bottom-up: the top row, then upwards.
    const std::uint8_t* source[1] = {canvas.Row(0)};
    const int stride[1] = {-canvas.Pitch()};
    sws_scale(scaler, source, stride, 0, canvas.Height(), frame->data, frame->linesize);
  }
};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::Available(OutputKind kind, std::string* error) {
  const EncoderSettings* settings = SettingsFor(kind);
  if (!settings) return *error = std::string("cannot write .") + OutputKindName(kind) + " files", false;
  if (!av_guess_format(settings->container, nullptr, nullptr))
    return *error = std::string("the installed FFmpeg libraries cannot write .") + OutputKindName(kind) + " files",
           false;
  if (!avcodec_find_encoder_by_name(settings->encoder))
    return *error = std::string("the installed FFmpeg libraries have no ") + settings->encoder + " encoder (" +
                    settings->codecName + ") for ." + OutputKindName(kind) + " files",
           false;
  return true;
}

bool VideoEncoder::Open(const std::string& path, const VideoFormat& f, std::string* error) {
  Discard();
  if (!Available(f.kind, error)) return false;
  // The libraries' own chatter (settings, statistics) stays off stderr.
  av_log_set_level(AV_LOG_ERROR);
  auto s = std::make_unique<State>();
  s->settings = SettingsFor(f.kind);
  if (!s->file.Begin(path, error)) return false;
  // Always the file protocol: a name such as "rtmp:x.mp4" is a file here.
  const std::string url = "file:" + s->file.TemporaryPath();
  int code = avformat_alloc_output_context2(&s->format, av_guess_format(s->settings->container, nullptr, nullptr),
                                            nullptr, url.c_str());
  if (code < 0) return Fail(error, "cannot start the file", code);
  const AVCodec* codec = avcodec_find_encoder_by_name(s->settings->encoder);
  s->stream = avformat_new_stream(s->format, nullptr);
  s->codec = avcodec_alloc_context3(codec);
  s->frame = av_frame_alloc();
  s->packet = av_packet_alloc();
  if (!s->stream || !s->codec || !s->frame || !s->packet)
    return Fail(error, "cannot start the encoder", AVERROR(ENOMEM));
  AVCodecContext* c = s->codec;
  c->width = f.width;
  c->height = f.height;
  c->pix_fmt = s->settings->pixelFormat;
  c->time_base = AVRational{1, f.fps};
  c->framerate = AVRational{f.fps, 1};
  c->sample_aspect_ratio = AVRational{1, 1};
  if (c->pix_fmt != AV_PIX_FMT_PAL8) {
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
  }
  c->thread_count = s->settings->threads;
  if (s->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  for (const EncoderOption& o : s->settings->codecOptions)
    if (o.name) av_dict_set(&options, o.name, o.value, 0);
  code = avcodec_open2(c, codec, &options);
  av_dict_free(&options);
  if (code < 0) return Fail(error, std::string("cannot start the ") + s->settings->encoder + " encoder", code);
  code = avcodec_parameters_from_context(s->stream->codecpar, c);
  if (code < 0) return Fail(error, "cannot start the file", code);
  s->stream->time_base = c->time_base;

  s->frame->format = c->pix_fmt;
  s->frame->width = f.width;
  s->frame->height = f.height;
  code = av_frame_get_buffer(s->frame, 0);
  if (code < 0) return Fail(error, "cannot make a frame", code);
  if (c->pix_fmt == AV_PIX_FMT_PAL8) {
    s->palette.emplace(f.colors, f.colorCount);
    std::memcpy(s->frame->data[1], s->palette->Entries(), AVPALETTE_SIZE);
  } else {
    s->scaler = sws_getContext(f.width, f.height, AV_PIX_FMT_BGR24, f.width, f.height, c->pix_fmt, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (!s->scaler) return Fail(error, "cannot convert the canvas", AVERROR(EINVAL));
    // Full-range sRGB in, studio-range BT.601 out, as tagged above.
    sws_setColorspaceDetails(s->scaler, sws_getCoefficients(SWS_CS_ITU601), 1, sws_getCoefficients(SWS_CS_ITU601), 0, 0,
                             1 << 16, 1 << 16);
  }

  code = avio_open(&s->format->pb, url.c_str(), AVIO_FLAG_WRITE);
  if (code < 0) return Fail(error, "cannot open the file", code);
  for (const EncoderOption& o : s->settings->muxerOptions)
    if (o.name) av_dict_set(&options, o.name, o.value, 0);
  code = avformat_write_header(s->format, &options);
  av_dict_free(&options);
  if (code < 0) return Fail(error, "cannot write", code);
  state_ = std::move(s);
  return true;
}

bool VideoEncoder::Show(const OBitmap& canvas, bool changed, long long frames, std::string* error) {
  State* s = state_.get();
  if (!s) return *error = "no file is open", false;
  if (canvas.Width() != s->codec->width || canvas.Height() != s->codec->height)
    return *error = "the canvas is not the video's size", false;
  s->changedSinceHeld |= changed;
  if (frames <= 0) return true;
  if (s->holding && !s->changedSinceHeld) {
    // The same picture for longer: one frame that lasts.
    s->heldFrames += frames;
    s->nextPts += frames;
    return true;
  }
  if (s->holding && !s->SendHeld(error)) return false;
  const int code = av_frame_make_writable(s->frame);
  if (code < 0) return Fail(error, "cannot make a frame", code);
  s->Convert(canvas);
  s->holding = true;
  s->changedSinceHeld = false;
  s->heldPts = s->nextPts;
  s->heldFrames = frames;
  s->nextPts += frames;
  return true;
}

bool VideoEncoder::Finish(std::string* error) {
  State* s = state_.get();
  if (!s) return *error = "no file is open", false;
  bool ok = true;
  if (s->holding && s->heldFrames > 1) {
    // The last picture once more as the very last frame: a player that
    // stops at the last frame's time, not at its end, still shows the
    // picture for as long as it was meant to.
    const long long frames = s->heldFrames;
    s->heldFrames = frames - 1;
    ok = s->SendHeld(error);
    s->holding = true;
    s->heldPts += frames - 1;
    s->heldFrames = 1;
  }
  ok = ok && (!s->holding || s->SendHeld(error)) && s->Encode(nullptr, error);
  // A GIF's last frame's delay, which no next frame gives (hundredths).
  if (ok && s->palette)
    av_opt_set_int(s->format->priv_data, "final_delay",
                   std::max(1, (100 + s->codec->time_base.den / 2) / s->codec->time_base.den), 0);
  int code = ok ? av_write_trailer(s->format) : 0;
  if (code < 0) ok = Fail(error, "cannot write", code);
  code = avio_closep(&s->format->pb);
  if (ok && code < 0) ok = Fail(error, "cannot write", code);
  ok = ok && s->file.Commit(error);
  state_.reset();
  return ok;
}

void VideoEncoder::Discard() { state_.reset(); }
