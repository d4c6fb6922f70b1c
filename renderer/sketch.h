// OSketch: turns a picture into pencil lines level by level, then plays the
// lines back into a display-sized drawing and paints it onto a canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/bitmap.h"
#include "framework/bitmap_scale.h"
#include "renderer/changed_area.h"
#include "renderer/hot_clones.h"
#include "renderer/sketch_neighbours.h"

struct SEdge {
  int strength;  // 0: not a seed
  int index;     // pixel index y * width + x
};

// One neighbour candidate while tracing: its pixel index and edge value.
struct SCandidate {
  int index;
  int value;
};

#pragma pack(push, 1)
struct OLine {
  std::uint16_t x0, y0, x1, y1;  // picture coordinates times 100, modulo 65536
  std::uint8_t strength;         // low byte of the seed's strength
  std::uint8_t shade;            // 0..255, how dark the stroke is drawn
};
#pragma pack(pop)
static_assert(sizeof(OLine) == 10, "line records are 10 bytes");

struct OTracePoint {
  double x, y;
};

// A stroke fitted to a trace, with what its stamps need.
struct SStroke {
  double x, y;                   // the first stamp's place
  double stepX, stepY;           // from one stamp to the next
  double pressure, dp;           // the first stamp's pressure and its change
  double width;                  // the pressure turns back once above it
  int length;                    // how many stamps
  int startX, startY;            // the line record's start
  std::uint8_t shade, strength;  // and its shade and strength
  int left, top, right, bottom;  // the pixels the stamps can touch

  // Whether no pixel can take stamps of both strokes.
  bool ApartFrom(const SStroke& other) const {
    return right < other.left || other.right < left || bottom < other.top || other.bottom < top;
  }
};

class OSketch {
 public:
  // Preparation.
  // False only when `keepGoing` stopped the scaling of a large picture.
  bool LoadPicture(const OBitmap* bitmap, const std::function<bool()>& keepGoing = nullptr);
  void BuildInkBudget(double scale);
  void PrepareLevel(int maxLength, double widthFactor, int low, int high);
  // Gives back what only the preparation uses (the picture, the lines and
  // the drawing stay); the next LoadPicture makes it again.
  void ReleasePreparation();
  void ReleaseBuffers();

  // Animation and rendering.
  void StartAnimation(int speed, int screenWidth, int screenHeight);
  bool StepAnimation();
  // Paint the whole drawing, or with `only` just those rectangles of it.
  static void RenderGraphite(const OSketch* sketch, OBitmap* canvas, int paperColor,
                             const std::vector<ORect>* only = nullptr);
  static void RenderColored(const OSketch* sketch, OBitmap* canvas, int pencilColor, int paperColor,
                            const std::vector<ORect>* only = nullptr);
  // The colour each darkness of the drawing is painted in, as the canvas's
  // three bytes (blue, green, red).
  static void GraphiteShades(int paperColor, std::uint8_t table[256][3]);
  static void ColoredShades(int pencilColor, int paperColor, std::uint8_t table[256][3]);
  // Paints the drawing in the colours of `table`, centred on the canvas.
  static void Render(const OSketch* sketch, OBitmap* canvas, const std::uint8_t table[256][3],
                     const std::vector<ORect>* only);

  // Steps of a level, in their order (public for tests).
  void ComputeResidual();
  void StretchResidual(int amplitude);
  void ComputeEdges();
  void NormaliseEdges();
  void SelectSeeds(int low, int high);
  double Trace(int x, int y, int maxLength);
  // Trace in two: the walk, then the mean residual of the trace points.
  void TracePoints(int x, int y, int maxLength);
  double TraceMean() const;
  void Follow(int x, int y, int maxLength);
  void FitAndStamp(double strokeWidth, int shade, int strength);
  // FitAndStamp in two: the fit, false when the stroke is too short to draw;
  // then the stamps of a list of fitted strokes in order, each recorded as a
  // line.
  bool FitStroke(double strokeWidth, int shade, int strength, SStroke* stroke);
  void StampStrokes(const SStroke* strokes, std::size_t count);
  // Darkens the 2 x 2 pixels around (x, y); lowers the ink budget too when
  // `budget` is given (preparation only).
  void PencilStamp(std::uint8_t* image, double x, double y, double pressure, double* budget = nullptr);

  int width = 0, height = 0;
  // While the levels are prepared: how many, and the tone step between them.
  int levelCount = 0;
  int levelStep = 8;
  // While the sketch is animated: the next stroke to draw, and how many
  // strokes a tick draws.
  int nextLine = 0;
  int linesPerTick = 8;
  int lengthSpan = 40;
  double maxWidth = 0.1;
  int lineCount = 0;
  int speedPeriod = 0, tickCounter = 0;
  double scale = 1.0;
  std::vector<std::uint8_t> target;
  std::vector<std::uint8_t> drawing;
  // The pixels of `drawing` that changed since the renderer last took them:
  // all of it after StartAnimation, then the strokes of each step.
  OChangedArea changed;
  std::vector<std::uint8_t> residual;
  std::vector<double> inkBudget;
  // Per level, the strongest outline (ComputeEdges); the strengths
  // normalised to 0..255 by it go to `edgeLevels`.
  int edgeMax = 0;
  // Per level, the seeds strongest first: strength << kSeedIndexBits | the
  // pixel index; an entry of strength 0 ends the list.
  static constexpr int kSeedIndexBits = 24;
  static constexpr std::uint32_t kSeedIndexMask = (1u << kSeedIndexBits) - 1;
  std::vector<std::uint32_t> seeds;
  static constexpr int kTraceCapacity = 100;
  OTracePoint trace[kTraceCapacity];
  int traceLength = 0;
  std::vector<OLine> lines;

  // The neighbours of (x, y) to follow, largest edge value first and in the
  // listed order among equal values; returns how many.
  int Candidates(int x, int y, SCandidate out[8]) const;

  // The normalised edges as bytes, written by NormaliseEdges; the seeds are
  // chosen by these, and the traces walk on and consume them.
  std::vector<std::uint8_t> edgeLevels;
  // Pixel indices of the trace points, and their byte edge values when
  // they joined: a trace point's value is taken out of `edgeLevels` at
  // once, which both uses it up and tells the walk the pixel is in the trace
  // (only pixels with a value are followed).
  int traceIndex[kTraceCapacity] = {};
  std::uint8_t traceValue[kTraceCapacity] = {};
  // Per level, set for a pixel all of whose eight neighbours had an edge value
  // when the seeds were chosen: only then can a trace point have a full list
  // of neighbours, some of which may be in the trace already.
  std::vector<std::uint64_t> surrounded;  // one bit per pixel

 private:
  // Adds (x, y), at pixel index `at`, to a trace of `length` points and
  // takes up its edge value; returns the new length.
  int AddToTrace(int x, int y, int at, int length);
  // Follows the neighbours of the trace point (x, y) at pixel index `at`,
  // largest edge value first, while the trace of `length` points is shorter
  // than maxLength; returns the new length.
  VELLORIA_HOT int FollowNeighbours(int x, int y, int at, int maxLength, int length);
  // From a pixel's index to its neighbour's, by the low three bits of the
  // neighbour's key (set with the picture's width).
  int keyOffset[8] = {};
  // The keys of a full list of neighbours, as the values stood when the trace
  // began, are those of `around` and of the neighbours already among the
  // trace's first `length` points; drops the smallest from `keys` when all
  // eight had a value.
  sketch_neighbours::Keys DropEighthOfFullList(sketch_neighbours::Keys keys, std::uint64_t around, int x, int y,
                                               int length) const;
  // Appends the line of a stroke whose pen ended at (x, y).
  void RecordLine(const SStroke& stroke, double x, double y);
};

// The largest side a picture may have before preparation: line records hold
// hundredths of a pixel in 16 bits.
constexpr int kMaxPictureSide = 655;

// Whether the preparation scales `picture` down first (a side of
// kMaxPictureSide or more), and that scaling: into `fitted`, below
// kMaxPictureSide on both sides; false when it fails or `keepGoing`, asked
// between rows, says to stop.
inline bool ScaledForSketch(const OBitmap& picture) {
  return picture.Width() >= kMaxPictureSide || picture.Height() >= kMaxPictureSide;
}
inline bool ScaleForSketch(const OBitmap& picture, OBitmap* fitted, const std::function<bool()>& keepGoing = nullptr) {
  return ScaleDownToFit(picture, kMaxPictureSide - 1, kMaxPictureSide - 1, fitted, keepGoing);
}
