// A video file made of canvases: H.264 in MP4, VP9 in WebM or an animated
// GIF, encoded with FFmpeg's libraries frame by frame as they come (nothing
// but the encoder's own look-ahead is kept). The file is written under a
// temporary name beside its place and only renamed there by Finish: a
// failure, an interruption or a destruction before Finish leaves nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/bitmap.h"
#include "tools/velloria_sketch/output_kind.h"

struct VideoFormat {
  OutputKind kind = OutputKind::Mp4;  // Mp4, WebM or Gif
  int width = 0, height = 0;          // even for Mp4 and WebM
  int fps = 30;
  // Every colour the drawing can put on the canvas (0xRRGGBB, at most 256):
  // a GIF's palette holds them, so that a drawing frame is exact.
  const int* colors = nullptr;
  int colorCount = 0;
};

class VideoEncoder {
 public:
  VideoEncoder();
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // Whether the installed libraries can write `kind`; false with the reason.
  static bool Available(OutputKind kind, std::string* error);
  // Whether the sides must be even (the chroma of 4:2:0 covers 2 x 2 pixels).
  static bool WantsEvenSides(OutputKind kind) { return kind == OutputKind::Mp4 || kind == OutputKind::WebM; }

  // Starts the file at `path`; false with the reason.
  bool Open(const std::string& path, const VideoFormat& format, std::string* error);
  // The canvas, of the format's size, shown for the next `frames` frames of
  // the frame rate. `changed` says whether it changed since the last call.
  // One frame is written for each picture, however long it stays: its time
  // on the 1 / fps grid and its length (frames of the rate) say when it
  // shows and for how long, so that a drawing whose strokes come ten times
  // a second costs a third of the frames at 30 a second.
  bool Show(const OBitmap& canvas, bool changed, long long frames, std::string* error);
  // Writes the rest and puts the file in its place.
  bool Finish(std::string* error);
  // Drops the file being written.
  void Discard();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
