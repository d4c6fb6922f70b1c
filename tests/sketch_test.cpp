/*
 * Checks the pencil sketch from loading a picture to painting the result, then the eraser that
 * wipes it and the record of changed tiles. A sketch first loads a picture, gets its lines from
 * the preparation or by hand, and is then scaled by StartAnimation, which has to come before
 * stepping or rendering. The eraser tests share a fixture and call Transition tick by tick, with
 * the sweep and the fade told apart by the eraser's phase. Random draws come from one shared
 * generator, so tests that depend on them seed it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "renderer/changed_area.h"
#include "renderer/eraser.h"
#include "renderer/pencil_colors.h"
#include "renderer/random.h"
#include "renderer/sketch.h"
#include "renderer/sketch_levels.h"
#include "tests/support/paths.h"

namespace {

// Uses EXPECT because gtest's ASSERT macros can only return from void functions. After a failed
// load the caller still gets the bitmap and goes on.
OBitmap Photo(const std::string& name) {
  OBitmap b;
  EXPECT_TRUE(b.LoadJpeg(AssetPath("photos/" + name).c_str()));
  return b;
}

// White equals the untouched drawing, so there is nothing to darken. In the two thin pictures no
// pixel has all eight neighbours.
TEST(Sketch, PicturesWithoutInteriorOrContrastRecordNoLines) {
  struct Case {
    const char* name;
    int w, h;
    int color;
  };
  const Case cases[] = {
      {"white", 64, 48, 0xFFFFFF}, {"two pixels high", 64, 2, 0x000000}, {"one pixel wide", 1, 40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OBitmap picture;
    picture.Create(c.w, c.h, c.color);
    OSketch sketch;
    RandomSeed(3);
    PrepareSketch(sketch, &picture, 24, nullptr);
    EXPECT_EQ(sketch.lineCount, 0);
    // An empty list of lines must still be accepted here, and the first step then reports the end
    // at once.
    sketch.StartAnimation(30, 800, 600);
    EXPECT_FALSE(sketch.StepAnimation());
  }
}

TEST(Sketch, LargePicturesAreScaledBelowTheLineRecordLimit) {
  OBitmap picture;
  // Line ends are kept in hundredths of a pixel in 16 bits, which reach 65535. A width of 654
  // needs at most 65400, while 1310 would need 131000. The height follows as 700 * 654 / 1310 =
  // 349.4, cut to 349.
  picture.Create(1310, 700, 0x808080);
  OSketch sketch;
  sketch.LoadPicture(&picture);
  EXPECT_EQ(sketch.width, 654);
  EXPECT_EQ(sketch.height, 349);
  EXPECT_EQ(sketch.target[0], 0x80);
}

TEST(Sketch, TargetIsTheBlueChannelWithRowZeroOnTop) {
  OBitmap picture;
  // Pure green has a blue byte of 0, so a target taken from another channel or from a grey mix
  // would not give the 0 expected at pixel (1, 1).
  picture.Create(4, 3, 0x00FF00);
  std::uint8_t* top = picture.Row(0);
  top[0] = 17;  // blue of (0, 0)
  OSketch sketch;
  sketch.LoadPicture(&picture);
  EXPECT_EQ(sketch.target[0], 17);
  EXPECT_EQ(sketch.target[5], 0);
  EXPECT_EQ(sketch.drawing[5], 255);
}

// A sketch whose walk arrays are set by hand: every pixel with residual 200.
OSketch HandMade(int w, int h) {
  // The grey 0x37 is 55, and 255 - 55 = 200, so the residual filled in below matches this picture
  // on a white drawing. The fill must follow LoadPicture, which sizes the arrays.
  OBitmap picture;
  picture.Create(w, h, 0x373737);
  OSketch sketch;
  sketch.LoadPicture(&picture);
  std::fill(sketch.residual.begin(), sketch.residual.end(), 200);
  return sketch;
}

TEST(Sketch, EqualNeighboursAreTriedInListedOrderAndNeverTheLowerRight) {
  OSketch sketch = HandMade(5, 5);
  std::fill(sketch.edgeLevels.begin(), sketch.edgeLevels.end(), 10);
  SCandidate c[8];
  // All eight neighbours are equal here, yet seven come back: the last in order is dropped.
  ASSERT_EQ(sketch.Candidates(2, 2, c), 7);
  const int expected[7][2] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(c[i].index % 5, expected[i][0]) << i;
    EXPECT_EQ(c[i].index / 5, expected[i][1]) << i;
  }
  // A larger value goes first; outside the picture counts as nothing.
  sketch.edgeLevels[3 * 5 + 3] = 50;
  ASSERT_EQ(sketch.Candidates(2, 2, c), 7);
  EXPECT_EQ(c[0].index, 3 * 5 + 3);
  // A corner pixel has just three neighbours inside the picture.
  EXPECT_EQ(sketch.Candidates(0, 0, c), 3);
}

TEST(Sketch, ShortTraceRecordsNothingButUsesUpItsEdges) {
  OSketch sketch = HandMade(12, 5);
  // An outline five pixels long on row 2.
  for (int x = 3; x < 8; ++x) sketch.edgeLevels[2 * 12 + x] = 90;
  // Starts at the left end, from where the walk can only go right, and stops after five points
  // because no edge is left. The mean covers those five residuals of 200.
  const double mean = sketch.Trace(3, 2, 20);
  EXPECT_EQ(sketch.traceLength, 5);
  EXPECT_DOUBLE_EQ(mean, 200.0);
  for (int x = 3; x < 8; ++x) EXPECT_EQ(sketch.edgeLevels[2 * 12 + x], 0) << x;
  // As a level would: too short for maxLength 20, nothing drawn or recorded.
  EXPECT_EQ(sketch.lineCount, 0);
  EXPECT_EQ(sketch.drawing[2 * 12 + 4], 255);
}

TEST(Sketch, SeedsGoStrongestFirstAndInPixelOrderAmongEqualStrengths) {
  // A few seeds among many pixels, and seeds at most pixels (the list is
  // then sorted another way), against one sort entry per pixel.
  struct Case {
    int every, low;
  };
  for (const Case c : {Case{3, 120}, Case{1, 0}}) {
    SCOPED_TRACE(c.every);
    const int w = 23, h = 17, n = w * h;
    OSketch sketch = HandMade(w, h);
    RandomSeed(3);
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) {
        const int at = y * w + x;
        // Only four strengths over hundreds of pixels, so ties are common and the order among them
        // is really tested.
        sketch.edgeLevels[at] = static_cast<std::uint8_t>(at % c.every == 0 ? 1 + RandomNext() % 4 : 0);
        // About one pixel in ten has no budget left and must not become a seed, however strong its
        // edge.
        sketch.inkBudget[at] = RandomNext() % 10 == 0 ? 0.0 : 1.0;
        sketch.residual[at] = static_cast<std::uint8_t>(100 + RandomNext() % 100);
      }
    sketch.SelectSeeds(c.low, 255);
    std::vector<std::uint32_t> expected;
    // Builds the expected list without sorting: strengths from high to low, and within each the
    // pixels in rising order.
    for (int strength = 255; strength > 0; --strength)
      for (int at = 0; at < n; ++at) {
        const int x = at % w, y = at / w;
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || sketch.edgeLevels[at] != strength) continue;
        // A pixel with no edge around it is left out, since a trace from it could not get past its
        // first point.
        bool around = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) around = around || ((dx || dy) && sketch.edgeLevels[at + dy * w + dx]);
        if (around && sketch.residual[at] >= c.low && sketch.inkBudget[at] > 0)
          expected.push_back(static_cast<std::uint32_t>(strength) << OSketch::kSeedIndexBits | at);
      }
    // Confirms that the two cases fall on different sides of half the pixels, so both ways of
    // sorting are run.
    EXPECT_EQ(expected.size() > n / 2, c.every == 1);
    ASSERT_LT(expected.size(), sketch.seeds.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sketch.seeds.begin()));
    // An entry of strength 0 ends the list, which is why the array must be longer than the seeds
    // found.
    EXPECT_EQ(sketch.seeds[expected.size()] >> OSketch::kSeedIndexBits, 0u);
  }
}

TEST(Sketch, PencilStampNeverTouchesTheLastRowOrColumn) {
  OSketch sketch = HandMade(6, 6);
  std::vector<std::uint8_t> image(36, 200);
  // A touch also reaches the next column and row, so in a 6 x 6 picture coordinates must stay
  // below 5. At -0.5 the cast to int would give 0, so the sign has to be checked before it.
  sketch.PencilStamp(image.data(), 5.0, 2.0, 0.1);
  sketch.PencilStamp(image.data(), 2.0, 5.0, 0.1);
  sketch.PencilStamp(image.data(), -0.5, 2.0, 0.1);
  EXPECT_EQ(image, std::vector<std::uint8_t>(36, 200));
  // A touch at a whole pixel darkens that pixel by at least one level.
  double budget[36];
  std::fill(budget, budget + 36, 0.5);
  sketch.PencilStamp(image.data(), 1.0, 1.0, 0.001, budget);
  // 200 * 0.999 = 199.8, which truncates to 199. The right neighbour has weight 0, so its factor
  // is exactly 1 and it keeps 200.
  EXPECT_EQ(image[7], 199);
  EXPECT_EQ(image[8], 200);
  EXPECT_EQ(budget[7], 0.0);  // factor 0.999 is above the budget
}

TEST(Sketch, FixedSeedGivesTheSameLines) {
  const OBitmap photo = Photo("chelsea_cat_451x300.jpg");
  std::vector<std::vector<OLine>> runs;
  for (int run = 0; run < 2; ++run) {
    OSketch sketch;
    RandomSeed(1234);
    int levels = 0;
    // The callback never asks to stop, so it counts the levels. The photo needs no scaling down,
    // which would call it as well.
    PrepareSketch(sketch, &photo, 24, [&] { return ++levels > 0; });
    EXPECT_EQ(levels, 24);
    EXPECT_GT(sketch.lineCount, 1000);
    EXPECT_EQ(static_cast<int>(sketch.lines.size()), sketch.lineCount);
    runs.push_back(sketch.lines);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  // Compares the records byte for byte, which covers strength and shade as well as the end points.
  EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(OLine)), 0);
  for (const OLine& l : runs[0]) {
    ASSERT_GE(l.strength, 1);
    // Coordinates are hundredths of a pixel, so 45100 and 30000 are the photo's 451 x 300.
    ASSERT_LT(l.x0, 45100);
    ASSERT_LT(l.y1, 30000);
  }
}

TEST(Sketch, StopAfterALevelEndsThePreparation) {
  const OBitmap photo = Photo("chelsea_cat_451x300.jpg");
  OSketch sketch;
  int levels = 0;
  // The third answer is no. The count then stays at 3, which shows that the callback is not asked
  // again after a refusal.
  EXPECT_FALSE(PrepareSketch(sketch, &photo, 28, [&] { return ++levels < 3; }));
  EXPECT_EQ(levels, 3);
}

TEST(Sketch, StopWhileALargePictureIsScaledDownPreparesNothing) {
  // Well above the size limit, so the scaling itself takes long enough to ask several times
  // whether to go on.
  OBitmap large(3000, 2000);
  OSketch sketch;
  int asked = 0;
  EXPECT_FALSE(PrepareSketch(sketch, &large, 28, [&] { return ++asked < 3; }));
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(sketch.width, 0) << "stopped before any level";
}

TEST(Sketch, StartAnimationScalesToFillOneDirection) {
  struct Case {
    int w, h, sw, sh;
    double scale;
    int dw, dh;
  };
  // The smaller of the two ratios wins: 400 x 400 on 800 x 600 allows 2 and 1.5, so 1.5 is used.
  // In the last case the height is 100 * 800 / 300 = 266.7, cut to 266.
  const Case cases[] = {{400, 300, 800, 600, 2.0, 800, 600},
                        {400, 400, 800, 600, 1.5, 600, 600},
                        {300, 100, 800, 600, 800.0 / 300, 800, 266}};
  for (const Case& c : cases) {
    OBitmap picture;
    picture.Create(c.w, c.h, 0xFFFFFF);
    OSketch sketch;
    sketch.LoadPicture(&picture);
    sketch.StartAnimation(30, c.sw, c.sh);
    EXPECT_DOUBLE_EQ(sketch.scale, c.scale);
    EXPECT_EQ(sketch.width, c.dw);
    EXPECT_EQ(sketch.height, c.dh);
    EXPECT_EQ(sketch.drawing.size(), static_cast<std::size_t>(c.dw) * c.dh);
  }
}

TEST(Sketch, BatchesGrowByOneLineEverySpeedTicks) {
  OBitmap picture;
  picture.Create(100, 100, 0xFFFFFF);
  OSketch sketch;
  sketch.LoadPicture(&picture);
  // Short identical lines from (1, 1) to (9, 9) set by hand, so only the size of the batches
  // matters.
  sketch.lines.assign(2000, OLine{100, 100, 900, 900, 5, 100});
  sketch.lineCount = 2000;
  sketch.StartAnimation(30, 200, 200);
  std::vector<int> batches;
  // The step runs in the loop's condition and moves nextLine, so each difference is the batch just
  // drawn.
  for (int last = 0; sketch.StepAnimation(); last = sketch.nextLine) batches.push_back(sketch.nextLine - last);
  EXPECT_EQ(batches[0], 30);
  EXPECT_EQ(batches[29], 30);
  EXPECT_EQ(batches[30], 31);
  EXPECT_EQ(batches[59], 31);
  EXPECT_EQ(batches[60], 32);
  // Thirty batches of 30 and thirty of 31 make 1830 lines, five of 32 bring it to 1990, and the
  // last takes the remaining 10.
  int total = 0;
  for (int b : batches) total += b;
  EXPECT_EQ(total, 2000);  // the last batch takes exactly what is left
  EXPECT_FALSE(sketch.StepAnimation());
}

TEST(Sketch, LinesAreOrderedFromTheTopLeftCorner) {
  OBitmap picture;
  picture.Create(100, 100, 0xFFFFFF);
  OSketch sketch;
  sketch.LoadPicture(&picture);
  // The far line is given first, so the expected order cannot come about without sorting. The
  // other two start at the same point and differ only in slope.
  sketch.lines = {OLine{5000, 5000, 5100, 6000, 10, 200}, OLine{100, 100, 200, 1100, 10, 200},
                  OLine{100, 100, 1100, 200, 10, 200}};
  sketch.lineCount = 3;
  sketch.StartAnimation(30, 100, 100);
  EXPECT_EQ(sketch.lines[0].y1, 1100);  // near the corner and steep
  EXPECT_EQ(sketch.lines[1].x1, 1100);  // near the corner, flat
  EXPECT_EQ(sketch.lines[2].x0, 5000);
}

TEST(Sketch, RenderFormulasAtKeyValues) {
  OBitmap picture;
  picture.Create(4, 1, 0xFFFFFF);
  OSketch sketch;
  sketch.LoadPicture(&picture);
  sketch.StartAnimation(30, 4, 1);
  // These are written after StartAnimation, which sets the drawing's size; at scale 1 each value
  // maps to one canvas pixel.
  const std::uint8_t values[4] = {0, 128, 129, 255};
  std::memcpy(sketch.drawing.data(), values, 4);
  OBitmap canvas;
  canvas.Create(4, 1, 0);
  OSketch::RenderGraphite(&sketch, &canvas, kPaperColor);
  EXPECT_EQ(canvas.PixelAt(0, 0), 0x000000);
  EXPECT_EQ(canvas.PixelAt(1, 0), 0x726A61);
  EXPECT_EQ(canvas.PixelAt(2, 0), 0x726B61);
  // An untouched drawing does not give the full paper colour: graphite ends one level per channel
  // below the 0xE4D5C2 that the eraser fades to, and the coloured pencil two.
  EXPECT_EQ(canvas.PixelAt(3, 0), 0xE3D4C1);
  OSketch::RenderColored(&sketch, &canvas, 0x610F00, kPaperColor);
  EXPECT_EQ(canvas.PixelAt(0, 0), 0x000000);
  // The coloured formula jumps between 128 and 129, with red going from 86 to 98, while graphite
  // moves by a single level in green.
  EXPECT_EQ(canvas.PixelAt(1, 0), 0x560C00);
  EXPECT_EQ(canvas.PixelAt(2, 0), 0x621001);
  EXPECT_EQ(canvas.PixelAt(3, 0), 0xE2D3C0);
}

TEST(Sketch, RenderIsCentredOnTheCanvas) {
  OBitmap picture;
  picture.Create(400, 400, 0xFFFFFF);
  OSketch sketch;
  sketch.LoadPicture(&picture);
  // The drawing becomes 600 x 600, leaving (800 - 600) / 2 = 100 columns on each side. The checks
  // take the pixels just inside and just outside both borders.
  sketch.StartAnimation(30, 800, 600);
  OBitmap canvas;
  canvas.Create(800, 600, 0x123456);
  OSketch::RenderGraphite(&sketch, &canvas, kPaperColor);
  EXPECT_EQ(canvas.PixelAt(99, 300), 0x123456);
  EXPECT_EQ(canvas.PixelAt(100, 300), 0xE3D4C1);
  EXPECT_EQ(canvas.PixelAt(699, 0), 0xE3D4C1);
  EXPECT_EQ(canvas.PixelAt(700, 599), 0x123456);
}

TEST(Sketch, RenderOfRectanglesPaintsThemAndNothingBeside) {
  // A 40 x 20 drawing of every shade, centred on a 60 x 30 canvas.
  OBitmap picture;
  picture.Create(40, 20, 0xFFFFFF);
  OSketch sketch;
  sketch.LoadPicture(&picture);
  sketch.StartAnimation(30, 40, 20);
  // 37 is odd, so the products modulo 256 run through all 256 shades before repeating, well within
  // the 800 pixels.
  for (std::size_t i = 0; i < sketch.drawing.size(); ++i) sketch.drawing[i] = static_cast<std::uint8_t>(i * 37);
  OBitmap whole;
  whole.Create(60, 30, 0x123456);
  OSketch::RenderColored(&sketch, &whole, 0x610F00, kPaperColor);
  // One pixel, a block two pixels wide, a run ending at the drawing's right edge,
  // and one reaching past the drawing's corner.
  const std::vector<ORect> only = {{3, 2, 4, 3}, {10, 5, 12, 9}, {33, 0, 40, 1}, {36, 17, 48, 26}};
  OBitmap canvas;
  canvas.Create(60, 30, 0x123456);
  OSketch::RenderColored(&sketch, &canvas, 0x610F00, kPaperColor, &only);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      bool inside = false;
      for (const ORect& r : only)
        inside = inside || (x - 10 >= r.left && x - 10 < r.right && y - 5 >= r.top && y - 5 < r.bottom);
      // Where a rectangle reaches past the drawing, the whole rendering holds the background too,
      // so the same comparison covers the clipping.
      EXPECT_EQ(canvas.PixelAt(x, y), inside ? whole.PixelAt(x, y) : 0x123456) << "(" << x << ", " << y << ")";
    }
}

// Gives each test a fresh black canvas, a brush of strength 35 and an eraser in its initial state.
// The seed fixes the random part of the bounces.
class EraserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildEraser(brush, 35);
    canvas.Create(900, 700, 0x000000);
    RandomSeed(99);
  }
  std::uint8_t brush[kBrushSize * kBrushSize];
  OBitmap canvas;
  // An 800 x 600 sketch at (50, 50) on the 900 x 700 canvas, so a margin of 50 pixels on every
  // side shows any touch outside it.
  OSketchPlacement at{800, 600, 50, 50};
  OEraser eraser;
};

// Each value is the strength times one minus the distance from (15, 15) over 15, cut to a whole
// number: at distance 10 that is 11.67, so 11.
TEST_F(EraserTest, BrushIsAConeOfTheStrength) {
  EXPECT_EQ(brush[15 * 30 + 15], 35);
  EXPECT_EQ(brush[0], 0);
  EXPECT_EQ(brush[15 * 30 + 0], 0);   // distance 15
  EXPECT_EQ(brush[15 * 30 + 5], 11);  // 35 * (1 - 10 / 15)
}

TEST_F(EraserTest, FirstTickStartsAtTheLeftEdgeAndClimbsRight) {
  // The number of steps is 40 * (speed + 0.1), which gives 44 for the initial speed of 1.0. The
  // speed grows by 0.1 with the tick, hence 48 next.
  ASSERT_TRUE(Transition(eraser, &canvas, at, brush, OPaper{}));
  // 44 steps of (1.4, -1) from (0, 50); the next tick takes 48.
  EXPECT_NEAR(eraser.eraserX, 44 * 1.4, 1e-9);
  EXPECT_NEAR(eraser.eraserY, 50 - 44, 1e-9);
  // The first stamp's centre: the sketch corner plus (15, 50 + 15).
  EXPECT_GT(canvas.PixelAt(50 + 15, 50 + 65) & 0xFF, 0);
  EXPECT_EQ(canvas.PixelAt(49, 50 + 65), 0x000000);
  // The eraser now stands at y = 6 and climbs 1 a step, so it meets the top edge early among the
  // 48 steps.
  EXPECT_TRUE(Transition(eraser, &canvas, at, brush, OPaper{}));
  EXPECT_LT(eraser.eraserVX, 0);  // bounced off the top edge
}

TEST_F(EraserTest, BounceVelocitiesStayInTheirRanges) {
  // The generator is not reseeded inside the loop, so the 200 rounds sample many different
  // bounces.
  for (int i = 0; i < 200; ++i) {
    OEraser top;
    top.eraserSpeed = 0.0;  // 40 * 0.1: four steps
    // Far enough from the left edge that four steps of 1.4 cannot reach it, which leaves the top
    // bounce as the only one.
    top.eraserX = 10;
    top.eraserY = 0.5;
    Transition(top, &canvas, at, brush, OPaper{});
    EXPECT_GE(top.eraserVX, -1.4);
    EXPECT_LE(top.eraserVX, -1.3505 + 1e-12);
    EXPECT_GE(top.eraserVY, 1.0);
    EXPECT_LE(top.eraserVY, 1.0495 + 1e-12);
    OEraser bottom;
    bottom.eraserSpeed = 0.0;
    bottom.eraserX = 10;
    // Half a pixel above the sketch's bottom edge at 600, so the first step down crosses it.
    bottom.eraserY = 599.5;
    bottom.eraserVX = -1.4;
    bottom.eraserVY = 1.0;
    Transition(bottom, &canvas, at, brush, OPaper{});
    EXPECT_GE(bottom.eraserVX, 1.4);
    EXPECT_LE(bottom.eraserVX, 1.4495 + 1e-12);
    EXPECT_GE(bottom.eraserVY, -1.0);
    EXPECT_LE(bottom.eraserVY, -0.9505 + 1e-12);
  }
}

TEST_F(EraserTest, WhenBothBouncesApplyUpAndRightWins) {
  // With a single step, no later one can turn the direction again before it is checked.
  eraser.eraserSpeed = -0.075;  // 40 * 0.025: one step
  eraser.eraserX = 0.5;
  eraser.eraserY = 0.5;
  Transition(eraser, &canvas, at, brush, OPaper{});
  EXPECT_GT(eraser.eraserVX, 0);
  EXPECT_LT(eraser.eraserVY, 0);
}

TEST_F(EraserTest, StampClippingAtTheSketchEdges) {
  // Crossing the right edge: only the first row's part inside the sketch.
  EraseStamp(&canvas, 50 + 790, 50 + 100, at, brush, OPaper{});
  EXPECT_EQ(canvas.PixelAt(50 + 790 + 9, 150), 0x000000);  // brush row 0 is all 0
  for (int y = 151; y < 180; ++y) EXPECT_EQ(canvas.PixelAt(50 + 790 + 15, y), 0x000000) << y;
  // Crossing the bottom edge: full rows down to the edge.
  EraseStamp(&canvas, 50 + 100, 50 + 590, at, brush, OPaper{});
  // The last sketch row gets brush row 9, six pixels from the centre: 35 * (1 - 6 / 15) = 21 is
  // added to black.
  EXPECT_NE(canvas.PixelAt(50 + 115, 50 + 599), 0x000000);
  EXPECT_EQ(canvas.PixelAt(50 + 115, 50 + 600), 0x000000);
  // A corner above or left of the sketch does nothing.
  const std::size_t bytes = static_cast<std::size_t>(canvas.Pitch()) * 700;
  const std::vector<std::uint8_t> before(canvas.Pixels(),
                                         canvas.Pixels() + bytes);  // (copies of a bitmap share its pixels)
  // One corner is 10 pixels left of the sketch and the other 1 pixel above it. Either is enough to
  // refuse the stamp, although most of it would lie inside.
  EraseStamp(&canvas, 40, 300, at, brush, OPaper{});
  EraseStamp(&canvas, 300, 49, at, brush, OPaper{});
  EXPECT_EQ(std::memcmp(before.data(), canvas.Pixels(), bytes), 0);
}

TEST_F(EraserTest, LighteningStopsAtThePaperColour) {
  canvas.fillColor = kPaperColor;
  canvas.Fill();
  // The brush adds up to 35 at its centre, so without the cap the pixels there would rise above
  // the paper.
  EraseStamp(&canvas, 300, 300, at, brush, OPaper{});
  EXPECT_EQ(canvas.PixelAt(315, 315), kPaperColor);
}

TEST_F(EraserTest, FadeBrightensOnNineteenTicksAndEndsOnTheTwentieth) {
  // Starts the fade directly, without a sweep before it.
  eraser.eraserPhase = 2;
  int ticks = 0;
  while (Transition(eraser, &canvas, at, brush, OPaper{})) ++ticks;
  // The brightest channel, 228, takes 18 steps of 13 to reach from black, so 19 are enough for the
  // whole canvas. The twentieth call returns false and resets phase and level.
  EXPECT_EQ(ticks, 19);
  EXPECT_EQ(eraser.eraserPhase, 0);
  EXPECT_EQ(eraser.fadeLevel, 0);
  // From the sketch's left edge to the canvas's right edge, not left of it.
  EXPECT_EQ(canvas.PixelAt(49, 10), 0x000000);
  EXPECT_EQ(canvas.PixelAt(50, 10), 0xE4D5C2);
  EXPECT_EQ(canvas.PixelAt(899, 699), 0xE4D5C2);
}

// Every step lightens each byte right of the sketch's left edge by 13, up to
// the paper's channel (and brings those above it down to it), whatever the
// steps before left: a canvas of all sorts of pixels, among them some far
// from the paper, checked after each step against that rule.
TEST_F(EraserTest, EachFadeStepLightensEveryPixelTowardsThePaper) {
  // A generator of its own, wrapping at 32 bits, so the canvas does not depend on the shared one.
  std::uint32_t seed = 12345;
  for (int y = 0; y < canvas.Height(); ++y) {
    std::uint8_t* row = canvas.Row(y);
    for (int x = 0; x < 3 * canvas.Width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      // Rows of paper, rows of near-paper, rows of anything.
      const int kind = y % 3;
      // In the byte order of a pixel: blue, green, red.
      const std::uint8_t paper[3] = {0xC2, 0xD5, 0xE4};
      row[x] = kind == 0   ? paper[x % 3]
               : kind == 1 ? static_cast<std::uint8_t>(paper[x % 3] - (seed >> 28))
                           : static_cast<std::uint8_t>(seed >> 24);
    }
  }
  // (A copy of the bytes: copies of a bitmap share its pixels.)
  const std::size_t bytes = static_cast<std::size_t>(canvas.Pitch()) * canvas.Height();
  // Keeps its own running result from step to step, so a deviation in one step is not carried into
  // the expectation.
  std::vector<std::uint8_t> expected(canvas.Pixels(), canvas.Pixels() + bytes);
  eraser.eraserPhase = 2;
  for (int step = 1; Transition(eraser, &canvas, at, brush, OPaper{}); ++step) {
    const std::uint8_t paper[3] = {0xC2, 0xD5, 0xE4};
    for (int y = 0; y < canvas.Height(); ++y) {
      // The pointer difference gives the row's offset in the pixel block, so the order in which
      // rows are stored does not matter.
      std::uint8_t* row = expected.data() + (canvas.Row(y) - canvas.Pixels());
      // Covers every canvas row from the sketch's left edge to the canvas's right edge, the parts
      // beside the sketch included.
      for (int x = 3 * at.sketchLeft; x < 3 * canvas.Width(); ++x)
        row[x] = static_cast<std::uint8_t>(std::min(std::min(row[x] + 13, 255), static_cast<int>(paper[x % 3])));
    }
    ASSERT_EQ(std::memcmp(expected.data(), canvas.Pixels(), bytes), 0) << "step " << step;
  }
}

TEST_F(EraserTest, SweepLeavesAtTheLowerRightAndResets) {
  int ticks = 0;
  // The cap on ticks makes a sweep that never leaves the sketch fail the checks below rather than
  // hang.
  while (eraser.eraserPhase == 0 && ticks < 1000) {
    Transition(eraser, &canvas, at, brush, OPaper{});
    ++ticks;
  }
  EXPECT_EQ(eraser.eraserPhase, 2);
  EXPECT_GT(ticks, 50);
  EXPECT_LT(ticks, 200);
  // Speed and height are back at the values a new sweep starts from.
  EXPECT_EQ(eraser.eraserSpeed, 1.0);
  EXPECT_EQ(eraser.eraserY, 50.0);
}

TEST(ChangedArea, TakesTheChangedTilesAsFewRectanglesClippedToThePicture) {
  // Marked rectangles go in through Add and squares through AddSquareOfTwo, both into the same
  // area. The result is compared in order, so taken has to list it exactly.
  struct Case {
    const char* name;
    std::vector<ORect> marked;
    std::vector<ORect> taken;
    // Only left and top are read. The square at (7, 7) covers pixels 7 and 8 both ways, so it
    // touches four tiles and gives 0 to 16.
    std::vector<ORect> squares = {};  // 2 x 2 squares from (left, top)
  };
  // A 100 x 70 picture: tiles of 8, the last column and row of tiles cut to 4 and 6 pixels.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{41, 41, 42, 42}}, {{40, 40, 48, 48}}},
      {"across the edges", {{90, -5, 200, 3}}, {{88, 0, 100, 8}}},
      {"outside", {{100, 0, 120, 10}, {-9, -9, 0, 0}, {5, 5, 5, 9}}, {}},
      {"two runs on a row, one past eight tiles", {{0, 0, 1, 1}, {70, 0, 71, 1}}, {{0, 0, 8, 8}, {64, 0, 72, 8}}},
      {"a run grows down over the same run", {{9, 0, 20, 70}}, {{8, 0, 24, 70}}},
      {"a wider run below starts anew", {{9, 0, 10, 1}, {0, 8, 20, 9}}, {{8, 0, 16, 8}, {0, 8, 24, 16}}},
      {"a run that stops continuing is kept", {{0, 0, 1, 16}, {64, 0, 65, 70}}, {{0, 0, 8, 16}, {64, 0, 72, 70}}},
      {"squares of two inside a tile and across four",
       {},
       {{0, 0, 16, 16}, {88, 56, 100, 64}},
       {{7, 7, 0, 0}, {98, 62, 0, 0}, {90, 60, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OChangedArea area;
    area.Reset(100, 70);
    // Edges widen to whole tiles: 9 to 20 becomes 8 to 24. A rectangle of no width, such as {5, 5,
    // 5, 9}, marks nothing.
    for (const ORect& r : c.marked) area.Add(r.left, r.top, r.right, r.bottom);
    for (const ORect& r : c.squares) area.AddSquareOfTwo(r.left, r.top);
    std::vector<ORect> taken;
    area.Take(&taken);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(taken.size(), c.taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
      EXPECT_EQ(taken[i].left, c.taken[i].left) << i;
      EXPECT_EQ(taken[i].top, c.taken[i].top) << i;
      EXPECT_EQ(taken[i].right, c.taken[i].right) << i;
      EXPECT_EQ(taken[i].bottom, c.taken[i].bottom) << i;
    }
    // Taking forgets.
    EXPECT_TRUE(area.Empty());
    // Emptied by hand, so anything found after the second Take must have come from that call.
    taken.clear();
    area.Take(&taken);
    EXPECT_TRUE(taken.empty());
  }
}

}  // namespace
