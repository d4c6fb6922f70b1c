#include "tools/velloria_sketch/encoder_settings.h"

const EncoderSettings* SettingsFor(OutputKind kind) {
  // H.264 at a quality where pencil lines stay crisp; "veryfast" on two
  // threads encodes a 1080p drawing several times faster than it plays on
  // two cores. x264 holds frames of about 5 bytes a pixel each for its
  // look-ahead, its B-frames and each frame thread (over a gigabyte at
  // 4096x4096); its zero-latency tuning holds the fewest (no look-ahead or
  // B-frames, the threads sharing one frame), for files about a fifth
  // larger. The index goes to the front so that the video plays while it
  // downloads.
  static const EncoderSettings mp4{"mp4",
                                   "libx264",
                                   "H.264",
                                   AV_PIX_FMT_YUV420P,
                                   2,
                                   {{"preset", "veryfast"}, {"tune", "zerolatency"}, {"crf", "20"}},
                                   {{"movflags", "+faststart"}}};
  // VP9 at constant quality in libvpx's real-time mode at its fastest
  // setting, rows of blocks spread over the threads: its "good" mode takes
  // ten times as long for a drawing. No frames held back for look-ahead.
  static const EncoderSettings webm{
      "webm",
      "libvpx-vp9",
      "VP9",
      AV_PIX_FMT_YUV420P,
      2,
      {{"crf", "32"}, {"b", "0"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}, {"lag-in-frames", "0"}},
      {}};
  // Palette frames: each carries only the rectangle that changed.
  static const EncoderSettings gif{"gif", "gif", "GIF", AV_PIX_FMT_PAL8, 1, {}, {}};
  switch (kind) {
    case OutputKind::Mp4: return &mp4;
    case OutputKind::WebM: return &webm;
    case OutputKind::Gif: return &gif;
    default: return nullptr;
  }
}
