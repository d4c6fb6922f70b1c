// The stroke preparation written out the slow, literal way (floating-point
// random draws, candidate lists sorted with a stable sort, a linear search of
// the trace, one sort entry per pixel) and compared line for line and pixel
// for pixel with the engine, whose walk, seeds and stamps are rewritten for
// speed. The eraser's stamp likewise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/bitmap.h"
#include "renderer/eraser.h"
#include "renderer/random.h"
#include "renderer/sketch.h"
#include "renderer/sketch_levels.h"
#include "tests/support/paths.h"

namespace {

// The draw 32767 is folded onto 0, which keeps the quotient below 1, so Below(n) cannot return n
// itself.
double Fraction() {
  int r = RandomNext();
  if (r == 32767) r = 0;
  return r / 32767.0;
}
// Uses up exactly one draw and truncates. For n = 3 the draws 0 to 10922 give 0, 10923 to 21844
// give 1, and the rest give 2, except 32767, which gives 0.
int Below(int n) { return static_cast<int>(Fraction() * n); }

// Holds the working state of one preparation. Target and drawing give the residual, the residual
// gives the edges, edges and budget give the seeds, and strokes traced from the seeds darken the
// drawing for the next level.
class ReferenceSketch {
 public:
  explicit ReferenceSketch(const OBitmap& picture) : w(picture.Width()), h(picture.Height()) {
    const std::size_t n = static_cast<std::size_t>(w) * h;
    target.resize(n);
    // Only the first byte of each three-byte pixel, the blue one, becomes the target.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) target[y * w + x] = picture.Row(y)[3 * x];
    drawing.assign(n, 255);
    residual.assign(n, 0);
    edges.assign(n, 0);
    const int lo = *std::min_element(target.begin(), target.end());
    const int hi = *std::max_element(target.begin(), target.end());
    // A picture of a single shade would divide by zero below, so it counts as having the full
    // range.
    const double range = hi - lo == 0 ? 255.0 : hi - lo;
    budget.resize(n);
    // Darker pixels get more budget. With lo = 50 and hi = 200 the darkest pixel starts at 255 /
    // 150 * 1000 = 1700 and the brightest at 105 / 150 * 1000 = 700. In a picture spanning 0 to
    // 255 the brightest pixels get 0 and can never become seeds.
    for (std::size_t i = 0; i < n; ++i) budget[i] = (255 - (target[i] - lo)) / range * 1000.0;
  }

  void Prepare(int contrast) {
    for (int level = 0; level < contrast; ++level) {
      // The length, 20 to 39, is drawn before the level's noise. The order of the draws is part of
      // what is compared, since one draw more or less shifts all that follow.
      const int maxLength = static_cast<int>(Fraction() * 20) + 20;
      // The lowest residual a seed may have falls by 8 a level: 255 at level 0, 247 at level 1,
      // and 7 at level 31.
      PrepareLevel(maxLength, 0.1, std::max(0, 255 - 8 * level), 255);
    }
  }

  std::vector<OLine> lines;
  std::vector<std::uint8_t> drawing;

  // The walk alone, on edges and residuals given by the caller; the edges
  // stay used up from one trace to the next.
  void SetWalk(const std::vector<int>& edgeValues, const std::vector<std::uint8_t>& residualValues) {
    // Both arrays must hold w * h entries, because the walk indexes them by y * w + x.
    edges = edgeValues;
    residual = residualValues;
  }
  // The casts lose nothing here: a trace holds whole coordinates until PrepareLevel jitters them.
  std::vector<std::pair<int, int>> Walk(int x, int y, int maxLength) {
    Trace(x, y, maxLength);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < length; ++i) points.emplace_back(static_cast<int>(trace[i].x), static_cast<int>(trace[i].y));
    return points;
  }
  const std::vector<int>& Edges() const { return edges; }

 private:
  struct Point {
    double x, y;
  };
  struct Candidate {
    double x, y;
    int value;
  };

  // Runs one level, from the residual to the finished strokes. Residual and edges are rebuilt from
  // the drawing as it stands, while drawing and budget carry over to the next level.
  void PrepareLevel(int maxLength, double widthFactor, int low, int high) {
    const std::size_t n = target.size();
    // Where the drawing is already as dark as the target, nothing is left to draw.
    for (std::size_t i = 0; i < n; ++i) residual[i] = drawing[i] > target[i] ? drawing[i] - target[i] : 0;
    const int largest = *std::max_element(residual.begin(), residual.end());
    // The integer quotient stretches weak residuals: a largest value of 100 gives k = 2, while
    // anything from 129 up gives 1 and leaves them as they are.
    const int k = largest == 0 ? 0 : 256 / largest;
    for (std::size_t i = 0; i < n; ++i) {
      // Clamping to 1..254 first leaves room for the noise of -1, 0 or 1. A pixel can still end at
      // 0, and the walk does not enter such a pixel.
      int m = std::clamp(residual[i] * k, 1, 254);
      m = std::clamp(m + Below(3) - 1, 0, 255);
      residual[i] = static_cast<std::uint8_t>(m);
    }
    // Border pixels keep this 0, as they lack some neighbours, so they neither seed a trace nor
    // attract one.
    std::fill(edges.begin(), edges.end(), 0);
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) sum += residual[(y + dy) * w + x + dx];
        // Positive only where the pixel exceeds the mean of its eight neighbours: 200 among
        // neighbours of 190 gives 1600 - 1520 = 80.
        edges[y * w + x] = std::max(0, 8 * residual[y * w + x] - sum);
      }
    const int strongest = *std::max_element(edges.begin(), edges.end());
    // Stretches the edges towards 255. With no edge at all the division is skipped and the level
    // finds no seeds.
    if (strongest > 0)
      for (int& e : edges) e = static_cast<int>(e * (255.0 / strongest));
    std::vector<SEdge> seeds(n);
    // Pixels that do not qualify stay in the list with strength 0, so the stable sort keeps equal
    // strengths in pixel order.
    for (std::size_t i = 0; i < n; ++i) {
      const bool qualifies = residual[i] >= low && residual[i] <= high && budget[i] > 0;
      seeds[i] = SEdge{qualifies ? edges[i] : 0, static_cast<int>(i)};
    }
    std::stable_sort(seeds.begin(), seeds.end(),
                     [](const SEdge& a, const SEdge& b) { return a.strength > b.strength; });
    for (const SEdge& seed : seeds) {
      if (seed.strength == 0) continue;
      // Strengths were copied into the list beforehand, so a seed still starts a trace after an
      // earlier one has cleared its edge.
      const double v = Trace(seed.index % w, seed.index / w, maxLength);
      // A short trace is dropped before any jitter is drawn, but Trace has already used up its
      // edges.
      if (v == 0 || length < maxLength) continue;
      for (int i = 0; i < length; ++i) {
        // Moves each point right and down by 0 to 0.99 pixel, drawing for x first and then for y.
        trace[i].x += Below(100) * 0.01;
        trace[i].y += Below(100) * 0.01;
      }
      // A mean of 200 gives 200 * 0.1 / 255, about 0.078. Means below 64 end up at the minimum of
      // 0.025.
      double width = std::floor(v) * widthFactor / 255;
      if (width < 0.025) width = 0.025;
      FitAndStamp(width, static_cast<int>(std::floor(v)), seed.strength);
    }
  }

  // Gives all eight neighbours, strongest first. Those outside the picture stay in the list with
  // value 0, so it has eight entries even at a corner.
  std::vector<Candidate> Candidates(int x, int y) const {
    const int order[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    std::vector<Candidate> list;
    for (const auto& d : order) {
      const int cx = x + d[0], cy = y + d[1];
      const bool inside = cx >= 0 && cy >= 0 && cx < w && cy < h;
      list.push_back(Candidate{double(cx), double(cy), inside ? edges[cy * w + cx] : 0});
    }
    // Stability matters: equal values keep the order above, row by row, which puts the lower right
    // neighbour last among them.
    std::stable_sort(list.begin(), list.end(),
                     [](const Candidate& a, const Candidate& b) { return a.value > b.value; });
    return list;
  }

  // Collects a trace depth first from the start pixel, which is taken without any check, and
  // returns its mean residual. Edges are cleared only at the end, so they do not change during the
  // walk.
  double Trace(int x, int y, int maxLength) {
    trace[0] = Point{double(x), double(y)};
    length = 1;
    const std::vector<Candidate> list = Candidates(x, y);
    // The eighth entry, the weakest, is never tried. When all eight are equal, that is the lower
    // right one.
    for (int i = 0; i < 7; ++i)
      if (list[i].value > 0) Follow(static_cast<int>(list[i].x), static_cast<int>(list[i].y), maxLength);
    double sum = 0;
    for (int i = 0; i < length; ++i) sum += residual[static_cast<int>(trace[i].y) * w + static_cast<int>(trace[i].x)];
    for (int i = 0; i < length; ++i) edges[static_cast<int>(trace[i].y) * w + static_cast<int>(trace[i].x)] = 0;
    return sum / length;
  }

  // Adds the pixel and goes on from it, unless the trace is full, the pixel lies outside, its
  // residual is 0 or it is already in the trace. When a branch ends, the walk resumes at an
  // earlier pixel, so successive points need not touch.
  void Follow(int x, int y, int maxLength) {
    if (length == maxLength || x < 0 || y < 0 || x >= w || y >= h || residual[y * w + x] == 0) return;
    for (int i = 0; i < length; ++i)
      if (trace[i].x == x && trace[i].y == y) return;
    trace[length++] = Point{double(x), double(y)};
    const std::vector<Candidate> list = Candidates(x, y);
    for (int i = 0; i < 7; ++i)
      if (list[i].value > 0) Follow(static_cast<int>(list[i].x), static_cast<int>(list[i].y), maxLength);
  }

  // Fits a straight line to the jittered points, stamps it pixel by pixel and records it.
  void FitAndStamp(double width, int shade, int strength) {
    const int n = length;
    double minX = 100000, minY = 100000, maxX = 0, maxY = 0, sx = 0, sy = 0, sxy = 0, sxx = 0;
    bool sameX = true;
    for (int i = 0; i < n; ++i) {
      const Point p = trace[i];
      if (p.x < minX) minX = p.x;
      if (p.x > maxX) maxX = p.x;
      if (p.y < minY) minY = p.y;
      if (p.y > maxY) maxY = p.y;
      sx += p.x, sy += p.y, sxy += p.x * p.y, sxx += p.x * p.x;
      sameX = sameX && p.x == trace[0].x;
    }
    // If all points share one x, the slope has no value, and the stroke runs straight from the
    // smallest to the largest y.
    double x0 = minX, y0 = minY, x1 = maxX, y1 = maxY;
    if (sx > 0 && !sameX) {
      // Least squares for y = a + b * x. The points (0,1), (1,3), (2,5) give sx = 3, sy = 9, sxy =
      // 13, sxx = 5, so a = (39 - 45) / (9 - 15) = 1 and b = (9 - 3) / 3 = 2.
      const double a = (sx * sxy - sxx * sy) / (sx * sx - n * sxx);
      const double b = (sy - n * a) / sx;
      y0 = b * minX + a;
      y1 = b * maxX + a;
    }
    const double dx = x1 - x0, dy = y1 - y0;
    const int steps = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    if (steps < 1) return;
    const double stepX = dx / steps, stepY = dy / steps;
    // The pressure starts at three quarters of the width, rises until it first exceeds the width
    // about halfway, then falls. Width 0.08 over 10 steps starts at 0.06 and changes by 0.004 a
    // step.
    double p = width * 3 * 0.25, dp = width * 0.25 / (steps * 0.5);
    const int startX = static_cast<int>(x0 * 100), startY = static_cast<int>(y0 * 100);
    double x = x0, y = y0;
    for (int i = 0; i < steps; ++i) {
      Stamp(x, y, p);
      p += dp;
      if (p > width && dp > 0) dp = -dp;
      x += stepX;
      y += stepY;
    }
    // The loop leaves x and y one step past the last stamp, so a step is taken off for the
    // recorded end. Strokes of 600 steps or more are drawn but not recorded.
    if (steps < 600)
      lines.push_back(OLine{static_cast<std::uint16_t>(startX), static_cast<std::uint16_t>(startY),
                            static_cast<std::uint16_t>(static_cast<int>((x - stepX) * 100)),
                            static_cast<std::uint16_t>(static_cast<int>((y - stepY) * 100)),
                            static_cast<std::uint8_t>(strength), static_cast<std::uint8_t>(shade)});
  }

  // Spreads the pressure over the four pixels around the point by closeness. At (2.25, 3.5) with p
  // = 0.08 the left two get factor 0.97 and the right two 0.99.
  void Stamp(double x, double y, double p) {
    // Written as a negation, the test also turns away NaN coordinates, for which every comparison
    // is false.
    if (!(x >= 0 && x < w - 1 && y >= 0 && y < h - 1)) return;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    const double fx = x - ix, fy = y - iy;
    const int cells[4] = {iy * w + ix, iy * w + ix + 1, (iy + 1) * w + ix, (iy + 1) * w + ix + 1};
    const double factors[4] = {1 - (1 - fx) * (1 - fy) * p, 1 - fx * (1 - fy) * p, 1 - (1 - fx) * fy * p,
                               1 - fx * fy * p};
    for (int k = 0; k < 4; ++k) {
      // Truncation makes any factor below 1 cost a pixel above 0 at least one level.
      drawing[cells[k]] = static_cast<std::uint8_t>(static_cast<int>(drawing[cells[k]] * factors[k]));
      // The budget falls by the factor, so a faint touch costs almost 1. A pixel at 0 no longer
      // qualifies as a seed at the next level.
      budget[cells[k]] = factors[k] >= budget[cells[k]] ? 0 : budget[cells[k]] - factors[k];
    }
  }

  int w, h;
  std::vector<std::uint8_t> target, residual;
  std::vector<double> budget;
  std::vector<int> edges;
  // Has room for the lengths in use, which reach 39 both in Prepare and in the walk test.
  Point trace[100];
  int length = 0;
};

TEST(SketchReference, EngineDrawsTheSameLinesAsTheLiteralSteps) {
  // Two crops of real photos: a smooth face and a busy, textured one.
  struct Case {
    const char* photo;
    int left, top, width, height, contrast;
    unsigned seed;
  };
  const Case cases[] = {{"chelsea_cat_451x300.jpg", 150, 40, 160, 120, 28, 11},
                        {"coffee_600x400.jpg", 300, 150, 140, 100, 32, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    OBitmap photo;
    ASSERT_TRUE(photo.LoadJpeg(AssetPath(std::string("photos/") + c.photo).c_str()));
    OBitmap crop;
    crop.Create(c.width, c.height, -1);
    for (int y = 0; y < c.height; ++y) std::memcpy(crop.Row(y), photo.Row(c.top + y) + 3 * c.left, 3 * c.width);

    RandomSeed(c.seed);
    ReferenceSketch reference(crop);
    reference.Prepare(c.contrast);

    // Starts the generator over, so that the engine sees the very draws the reference used.
    RandomSeed(c.seed);
    OSketch sketch;
    ASSERT_TRUE(PrepareSketch(sketch, &crop, c.contrast, nullptr));

    // Keeps the comparison from passing on two nearly empty lists.
    EXPECT_GT(reference.lines.size(), 200u);
    ASSERT_EQ(sketch.lines.size(), reference.lines.size());
    EXPECT_EQ(std::memcmp(sketch.lines.data(), reference.lines.data(), sketch.lines.size() * sizeof(OLine)), 0);
    EXPECT_TRUE(sketch.drawing == reference.drawing);
  }
}

TEST(SketchReference, IntegerRandomBelowMatchesTheFractionForEveryDraw) {
  // Including divisors of 32767 = 7 x 31 x 151, where whole products occur.
  for (int n : {2, 3, 6, 7, 20, 31, 100, 151, 217, 1000, 32767}) {
    for (int r = 0; r <= 32767; ++r) {
      // For n = 7 and r = 4681 the exact product is 1, so the result hangs on how the double
      // quotient rounds; the integer form has to agree even there.
      const int literal = static_cast<int>((r == 32767 ? 0 : r) / 32767.0 * n);
      ASSERT_EQ(BelowFromDraw(r, n), literal) << "r " << r << " n " << n;
    }
  }
}

TEST(SketchReference, BatchedDrawsFollowTheGeneratorOneByOne) {
  // Below, at and around the batch width, and lengths the preparation uses.
  for (std::size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 47, 78, 4096, 4099}) {
    for (std::uint32_t seed : {1u, 7u, 0xFFFFFFFFu}) {
      RandomSeed(seed);
      // One slot more than the batch: the last value is drawn singly after it, which shows a
      // generator left in a different state, even for count 0.
      std::vector<std::uint16_t> expected(count + 1);
      for (auto& value : expected) value = static_cast<std::uint16_t>(RandomNext());
      RandomSeed(seed);
      std::vector<std::uint16_t> batched(count + 1);
      RandomNextMany(batched.data(), count);
      batched[count] = static_cast<std::uint16_t>(RandomNext());  // the state carries on
      ASSERT_EQ(batched, expected) << "count " << count << " seed " << seed;
    }
  }
}

TEST(SketchReference, WalkMatchesTheLiteralWalkWhereEdgesCrowd) {
  // Blocks of 8 x 8 pixels with small edge values and a few holes, apart
  // from each other: many equal values and many full lists of neighbours,
  // some of them already in the trace when the list is made, in traces long
  // enough to cover a block and shorter ones. Every pixel in turn starts a
  // trace, used up or not, as seeds do.
  const int w = 37, h = 28;
  for (int values : {1, 2, 3, 4}) {
    SCOPED_TRACE(values);
    RandomSeed(values);
    std::vector<int> edges(w * h, 0);
    // Rows and columns at multiples of 9 stay empty and separate the blocks. With values = 1 every
    // edge is a tie, so only the listed order decides.
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x)
        edges[y * w + x] = x % 9 == 0 || y % 9 == 0 || RandomNext() % 10 == 0 ? 0 : 1 + RandomNext() % values;
    const std::vector<std::uint8_t> residual(w * h, 100);
    OBitmap picture;
    picture.Create(w, h, 0);
    ReferenceSketch reference(picture);
    reference.SetWalk(edges, residual);
    OSketch sketch;
    sketch.LoadPicture(&picture);
    sketch.residual = residual;
    // The levels have to be in place before SelectSeeds runs, which prepares the bits from them.
    std::copy(edges.begin(), edges.end(), sketch.edgeLevels.begin());
    sketch.SelectSeeds(256, 255);  // no seeds, but the bits the walk reads
    for (int at = 0; at < w * h; ++at) {
      // The width is 37 too, so the length depends on the column alone: 3 at the left edge, 39 at
      // the right.
      const int x = at % w, y = at / w, maxLength = 3 + at % 37;
      const std::vector<std::pair<int, int>> expected = reference.Walk(x, y, maxLength);
      sketch.Trace(x, y, maxLength);
      ASSERT_EQ(sketch.traceLength, static_cast<int>(expected.size())) << "from " << x << "," << y;
      for (int i = 0; i < sketch.traceLength; ++i) {
        ASSERT_EQ(sketch.trace[i].x, expected[i].first) << "point " << i << " from " << x << "," << y;
        ASSERT_EQ(sketch.trace[i].y, expected[i].second) << "point " << i << " from " << x << "," << y;
      }
      // Compared after every start, so an edge cleared by only one side shows at the trace that
      // caused it.
      for (int i = 0; i < w * h; ++i) ASSERT_EQ(sketch.edgeLevels[i], reference.Edges()[i]) << "pixel " << i;
    }
  }
}

// The eraser's touch pixel by pixel: the first pixel outside the sketch or
// the canvas ends it.
void LiteralEraseStamp(OBitmap* canvas, int left, int top, const OSketchPlacement& at, const std::uint8_t* brush,
                       const OPaper& paper) {
  const int rx = left - at.sketchLeft, ry = top - at.sketchTop;
  for (int i = 0; i < kBrushSize; ++i)
    for (int j = 0; j < kBrushSize; ++j) {
      // This ends the whole stamp, not just the row. With a sketch 50 wide and rx = 40, row 0 gets
      // its first ten pixels and the rows below get none.
      if (ry < 0 || ry + i >= at.sketchHeight || rx < 0 || rx + j >= at.sketchWidth) return;
      const int cx = left + j, cy = top + i;
      if (cx < 0 || cy < 0 || cx >= canvas->Width() || cy >= canvas->Height()) return;
      std::uint8_t* p = canvas->Row(cy) + 3 * cx;
      const int add = brush[i * kBrushSize + j];
      // The sum is an int, so it cannot wrap before it is capped. A pixel brighter than the paper
      // is brought down to it.
      p[0] = static_cast<std::uint8_t>(std::min(p[0] + add, paper.blue));
      p[1] = static_cast<std::uint8_t>(std::min(p[1] + add, paper.green));
      p[2] = static_cast<std::uint8_t>(std::min(p[2] + add, paper.red));
    }
}

TEST(SketchReference, EraserStampMatchesTheLiteralStampAtEveryPlace) {
  std::uint8_t brush[kBrushSize * kBrushSize];
  BuildEraser(brush, 35);
  OBitmap start(96, 80);
  RandomSeed(17);
  for (int y = 0; y < start.Height(); ++y)
    for (int x = 0; x < 3 * start.Width(); ++x) start.Row(y)[x] = static_cast<std::uint8_t>(RandomNext() & 0xFF);
  // A sketch reaching past the canvas on the right and at the bottom, and
  // one well inside it.
  const OSketchPlacement placements[] = {{90, 80, 10, 6}, {50, 40, 20, 15}};
  // The steps of 3 cover stamps wholly outside, across each edge and wholly inside, for both
  // sketches.
  for (const OSketchPlacement& at : placements)
    for (int top = -32; top < 90; top += 3)
      for (int left = -32; left < 100; left += 3) {
        OBitmap engine(96, 80), literal(96, 80);
        for (int y = 0; y < 80; ++y) {
          std::memcpy(engine.Row(y), start.Row(y), 3 * 96);
          std::memcpy(literal.Row(y), start.Row(y), 3 * 96);
        }
        OChangedArea changed;
        changed.Reset(96, 80);
        EraseStamp(&engine, left, top, at, brush, OPaper{}, &changed);
        LiteralEraseStamp(&literal, left, top, at, brush, OPaper{});
        for (int y = 0; y < 80; ++y)
          ASSERT_EQ(std::memcmp(engine.Row(y), literal.Row(y), 3 * 96), 0)
              << "stamp at (" << left << ", " << top << ") in a sketch at (" << at.sketchLeft << ", " << at.sketchTop
              << "): row " << y;
        // Every lightened pixel is marked as changed.
        std::vector<ORect> marked;
        changed.Take(&marked);
        for (int y = 0; y < 80; ++y)
          for (int x = 0; x < 96; ++x) {
            // The check goes one way: marked areas may include unchanged pixels, but no changed
            // pixel may lie outside them.
            if (engine.PixelAt(x, y) == start.PixelAt(x, y)) continue;
            bool inside = false;
            for (const ORect& r : marked) inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            ASSERT_TRUE(inside) << "(" << x << ", " << y << ") changed unmarked by the stamp at (" << left << ", "
                                << top << ")";
          }
      }
}

}  // namespace
