#include "tools/velloria_sketch/encoder_settings.h"

const EncoderSettings* SettingsFor(OutputKind kind) {
  // H.264 at a quality where pencil lines stay crisp; "veryfast" on two
  // threads encodes a 1080p drawing several times faster than it plays on
  // two cores. A short look-ahead, not run ahead of the encoding threads,
  // keeps fewer 1080p frames in memory (about 200 MB in all instead of
  // 280). The index goes to the front so that the video plays while it
  // downloads.
  static const EncoderSettings mp4{"mp4", "libx264", "H.264", AV_PIX_FMT_YUV420P, 2,
                                   {{"preset", "veryfast"}, {"crf", "20"}, {"rc-lookahead", "5"}, {"x264-params", "sync-lookahead=0"}}, {{"movflags", "+faststart"}}};
  // VP9 at constant quality in libvpx's real-time mode at its fastest
  // setting, rows of blocks spread over the threads: its "good" mode takes
  // ten times as long for a drawing.
  static const EncoderSettings webm{
      "webm", "libvpx-vp9", "VP9", AV_PIX_FMT_YUV420P, 2,
      {{"crf", "32"}, {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}}, {}};
  // Palette frames: each carries only the rectangle that changed.
  static const EncoderSettings gif{"gif", "gif", "GIF", AV_PIX_FMT_PAL8, 1, {}, {}};
  switch (kind) {
    case OutputKind::Mp4: return &mp4;
    case OutputKind::WebM: return &webm;
    case OutputKind::Gif: return &gif;
    default: return nullptr;
  }
}
