// VideoEncoder for a build without FFmpeg's libraries: every video is refused
// with the reason.
#include "tools/velloria_sketch/video_encoder.h"

// The class is complete here, though empty, because the destructor defaulted below destroys a
// std::unique_ptr<State>, and that needs the full type.
struct VideoEncoder::State {};

VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::Available(OutputKind kind, std::string* error) {
  *error = std::string("this velloria-sketch was built without FFmpeg's libraries and cannot write .") +
           OutputKindName(kind) + " files";
  return false;
}

bool VideoEncoder::Open(const std::string&, const VideoFormat& format, std::string* error) {
  // The refusal's text and its false result both come from Available, so Open gives the same
  // reason as the earlier query.
  return Available(format.kind, error);
}

bool VideoEncoder::Show(const OBitmap&, bool, long long, std::string* error) {
  *error = "no file is open";
  return false;
}

bool VideoEncoder::Finish(std::string* error) {
  *error = "no file is open";
  return false;
}

void VideoEncoder::Discard() {}
