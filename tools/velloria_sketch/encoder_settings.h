// How each kind of video is encoded: the container, the encoder and its
// settings, chosen to keep up on a small machine (two cores).
#pragma once

#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "tools/velloria_sketch/output_kind.h"

struct EncoderOption {
  const char* name;
  const char* value;
};

struct EncoderSettings {
  const char* container;  // the FFmpeg muxer's name
  const char* encoder;    // the FFmpeg encoder's name
  const char* codecName;  // for people
  AVPixelFormat pixelFormat;
  int threads;  // the encoder's threads (0: as many as it likes)
  std::vector<EncoderOption> codecOptions, muxerOptions;
};

// Null for a kind that is not a video.
const EncoderSettings* SettingsFor(OutputKind kind);
