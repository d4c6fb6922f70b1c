#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/bitmap.h"
#include "platform/present_rows.h"
#include "tests/support/compare.h"
#include "tests/support/paths.h"
#include "tests/support/ppm.h"

namespace {

void SetPixel(OBitmap& b, int x, int y, int color) {
  std::uint8_t* p = b.Row(y) + 3 * x;
  p[0] = color & 0xFF;
  p[1] = (color >> 8) & 0xFF;
  p[2] = (color >> 16) & 0xFF;
}

// The conversion into a window's 32-bit pixels, against the pixels read
// one by one: whole rows, the last column (whose fourth byte may lie past
// the row), and rectangles reaching past the source, which read as black.
TEST(Bitmap, ConvertedRowsHoldEachPixelAndBlackOutsideTheSource) {
  for (int width : {4, 7}) {
    OBitmap b;
    ASSERT_TRUE(b.Create(width, 3, 0));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) SetPixel(b, x, y, 0x10203 * (x + 1) + 0x405000 * y + 0xF0F0F0 * (x == width - 1));
    const platform::PixelView view = b.PictureView();
    struct Case {
      int left, top, right, bottom;
    };
    for (const Case& c :
         {Case{0, 0, width, 3}, Case{width - 1, 0, width, 3}, Case{width - 2, 1, width + 2, 4}, Case{-2, 0, 2, 1}}) {
      const int w = c.right - c.left, h = c.bottom - c.top;
      std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
      platform::ConvertRows(view, c.left, c.top, w, h, out.data(), 4 * static_cast<std::ptrdiff_t>(w));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int sx = c.left + x, sy = c.top + y;
          const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < 3;
          EXPECT_EQ(out[static_cast<std::size_t>(y) * w + x],
                    inside ? static_cast<std::uint32_t>(b.PixelAt(sx, sy)) : 0u)
              << "width " << width << ", pixel " << sx << "," << sy;
        }
    }
  }
}

TEST(Bitmap, CreateLayoutHasAlignedRowsAndSpareRow) {
  OBitmap b;
  ASSERT_TRUE(b.Create(10, 5, 0x123456));
  EXPECT_EQ(b.Pitch(), 32);
  // Picture row 0 (the top) is memory row 4: the rows are bottom-up.
  EXPECT_EQ(b.Row(0), b.Pixels() + 4 * 32);
  EXPECT_EQ(b.Row(4), b.Pixels());
  EXPECT_EQ(b.DeviceView().height, 6);
  EXPECT_EQ(b.PixelAt(9, 4), 0x123456);
  EXPECT_EQ(b.fillColor, 0x123456);
}

TEST(Bitmap, SetColorKeyTakesTopLeftPixel) {
  OBitmap b(4, 4);
  SetPixel(b, 0, 0, 0x0000FF);
  b.SetColorKey(-1);
  EXPECT_EQ(b.colorKey, 0x0000FF);
  b.SetColorKey(0x010203);
  EXPECT_EQ(b.colorKey, 0x010203);
}

// One row of a source 20 wide, every pixel a different colour.
struct DrawCase {
  const char* name;
  int x, y;
  bool useRect;
  ORect rect;
  int maskValue;  // -1: no mask
  int colorKey;
  // Expected target pixel at (tx, 0) and what it came from.
  int tx;
  int expect;  // -2: untouched (target colour); >= 0 exact colour
};

TEST(Bitmap, DrawComposesAsTable) {
  const int kTarget = 0x646464;  // 100 in every channel
  const DrawCase cases[] = {
      {"negative x clips the source start", -5, 0, false, {}, -1, -1, 0, 5 * 0x010101},
      {"negative x last column", -5, 0, false, {}, -1, -1, 14, 19 * 0x010101},
      {"negative x leaves the rest", -5, 0, false, {}, -1, -1, 15, -2},
      {"x at the target width does nothing", 40, 0, false, {}, -1, -1, 39, -2},
      {"empty rect does nothing", 0, 0, true, {5, 0, 5, 1}, -1, -1, 5, -2},
      {"rect lands at x + left", 10, 0, true, {2, 0, 4, 1}, -1, -1, 12, 2 * 0x010101},
      {"rect right clipped to the source", 0, 0, true, {18, 0, 100, 1}, -1, -1, 19, 19 * 0x010101},
      {"colour key -1 copies everything", 0, 0, false, {}, -1, -1, 0, 0},
      {"colour key skips matching pixels", 0, 0, false, {}, -1, 3 * 0x010101, 3, -2},
      {"mask 255 leaves the target", 0, 0, false, {}, 255, -1, 7, -2},
      {"mask 0 copies whatever the key", 0, 0, false, {}, 0, 7 * 0x010101, 7, 7 * 0x010101},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    OBitmap target;
    target.Create(40, 1, kTarget);
    OBitmap source;
    source.Create(20, 1, 0);
    for (int i = 0; i < 20; ++i) SetPixel(source, i, 0, i * 0x010101);
    if (c.maskValue >= 0) std::memset(source.EnsureMask(), c.maskValue, 20);
    source.colorKey = c.colorKey;
    target.Draw(&source, c.x, c.y, c.useRect ? &c.rect : nullptr);
    EXPECT_EQ(target.PixelAt(c.tx, 0), c.expect == -2 ? kTarget : c.expect);
  }
}

TEST(Bitmap, MaskedBlendRoundsTowardTheSource) {
  // S = 200, D = 100, m = 128: 200 + ((-100 * 128) >> 8) = 150 in each channel.
  OBitmap target;
  target.Create(2, 1, 0x646464);
  OBitmap source;
  source.Create(1, 1, 0xC8C8C8);
  std::memset(source.EnsureMask(), 128, 1);
  target.Draw(&source, 1, 0);
  EXPECT_EQ(target.PixelAt(1, 0), 0x969696);
  EXPECT_EQ(target.PixelAt(0, 0), 0x646464);
}

TEST(Bitmap, DrawClipsRowsAtNegativeY) {
  OBitmap target(4, 4);
  OBitmap source;
  source.Create(1, 3, 0);
  SetPixel(source, 0, 0, 0x111111);
  SetPixel(source, 0, 1, 0x222222);
  SetPixel(source, 0, 2, 0x333333);
  target.Draw(&source, 1, -1);
  EXPECT_EQ(target.PixelAt(1, 0), 0x222222);
  EXPECT_EQ(target.PixelAt(1, 1), 0x333333);
  EXPECT_EQ(target.PixelAt(1, 2), 0xFFFFFF);
}

TEST(Bitmap, SharedStoreOutlivesItsFirstOwner) {
  auto first = std::make_unique<OBitmap>();
  first->Create(3, 3, 0xABCDEF);
  first->offsetX = 7;
  OBitmap second;
  ASSERT_TRUE(second.Share(first.get()));
  EXPECT_EQ(second.image->shareCount, 1);
  EXPECT_EQ(second.offsetX, 7);
  first.reset();
  EXPECT_EQ(second.image->shareCount, 0);
  EXPECT_EQ(second.PixelAt(2, 2), 0xABCDEF);
  EXPECT_FALSE(second.Share(nullptr));
}

// No copy shares pixels unseen: a move hands them over, whole, and the
// bitmap moved from is empty and usable.
TEST(Bitmap, AMoveTakesThePixelsAndLeavesAnEmptyBitmap) {
  OBitmap from;
  from.Create(3, 2, 0x123456);
  from.offsetX = 4;
  OBitmap to(std::move(from));
  EXPECT_EQ(to.PixelAt(2, 1), 0x123456);
  EXPECT_EQ(to.offsetX, 4);
  EXPECT_EQ(to.image->shareCount, 0);
  EXPECT_FALSE(from.HasPixels());  // NOLINT(bugprone-use-after-move): what a move leaves
  EXPECT_EQ(from.Width(), 0);
  EXPECT_TRUE(from.Create(2, 2, 0x010203));
  EXPECT_EQ(to.PixelAt(0, 0), 0x123456);
}

TEST(Bitmap, FillClipsToThePicture) {
  OBitmap b;
  b.Create(5, 5, 0);
  b.fillColor = 0x00FF00;
  ORect r{-3, 3, 99, 99};
  b.Fill(&r);
  EXPECT_EQ(b.PixelAt(0, 2), 0);
  EXPECT_EQ(b.PixelAt(0, 3), 0x00FF00);
  EXPECT_EQ(b.PixelAt(4, 4), 0x00FF00);
}

void ExpectSameAsDjpeg(const std::string& jpeg, bool fromMemory) {
  const std::string ppm = ScratchDir() + "/djpeg.ppm";
  ASSERT_EQ(std::system(("djpeg -pnm " + jpeg + " > " + ppm).c_str()), 0);
  PpmImage expected;
  ASSERT_TRUE(ReadPpm(ppm, &expected));
  OBitmap b;
  if (fromMemory) {
    std::ifstream in(jpeg, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(b.LoadJpegFromMemory(data.data(), data.size()));
  } else {
    ASSERT_TRUE(b.LoadJpeg(jpeg.c_str()));
  }
  ExpectSamePixels(b, expected);
}

TEST(BitmapJpeg, DecodesLikeDjpeg) {
  ExpectSameAsDjpeg(AssetPath("photos/chelsea_cat_451x300.jpg"), false);
  ExpectSameAsDjpeg(AssetPath("photos/coffee_600x400.jpg"), true);
}

// The pixel comparison of the suites: within its tolerance it passes; past
// it, or at another size, the failure names the first pixel off (or the
// sizes) and leaves both pictures for a person to look at.
TEST(PixelComparison, ToleranceAndWhatAFailureLeaves) {
  OBitmap b;
  b.Create(4, 3, 0x102030);
  SetPixel(b, 3, 1, 0x102033);
  SetPixel(b, 2, 2, 0x402030);
  PpmImage image;
  image.width = 4;
  image.height = 3;
  image.pixels.assign(12, 0x102030);
  PpmImage shorter = image;
  shorter.height = 2;
  shorter.pixels.resize(8);
  auto failures = [&](const PpmImage& expected, int tolerance) {
    testing::TestPartResultArray results;
    {
      testing::ScopedFakeTestPartResultReporter intercept(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      ExpectSamePixels(b, expected, tolerance);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
    return messages;
  };
  const std::string saved =
      std::string(VELLORIA_BIN_DIR) + "/../test-failures/PixelComparison.ToleranceAndWhatAFailureLeaves";
  auto readBack = [&](PpmImage* actual, PpmImage* expected) {
    const bool read = ReadPpm(saved + "-actual.ppm", actual) && ReadPpm(saved + "-expected.ppm", expected);
    std::remove((saved + "-actual.ppm").c_str());
    std::remove((saved + "-expected.ppm").c_str());
    return read;
  };
  EXPECT_TRUE(failures(image, 48).empty());
  std::vector<std::string> said = failures(image, 2);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("off by more than 2 (3, 1): 102033, not 102030"), std::string::npos) << said[0];
  PpmImage actual, expected;
  ASSERT_TRUE(readBack(&actual, &expected)) << said[0];
  EXPECT_EQ(actual.At(3, 1), 0x102033u);
  EXPECT_EQ(actual.At(2, 2), 0x402030u);
  EXPECT_EQ(expected.pixels, image.pixels);
  said = failures(image, 0);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("first differing pixel (3, 1)"), std::string::npos) << said[0];
  EXPECT_TRUE(readBack(&actual, &expected));
  said = failures(shorter, 48);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("saved as"), std::string::npos) << said[0];
  ASSERT_TRUE(readBack(&actual, &expected)) << said[0];
  EXPECT_EQ(expected.height, 2);
  std::remove((std::string(VELLORIA_BIN_DIR) + "/../test-failures").c_str());  // when nothing else failed
}

TEST(BitmapJpeg, GreyscaleIsGreyInAllChannels) {
  const std::string grey = ScratchDir() + "/grey.jpg";
  ASSERT_EQ(
      std::system(
          ("djpeg -grayscale " + AssetPath("photos/camera_gray_512.jpg") + " | cjpeg -grayscale > " + grey).c_str()),
      0);
  ExpectSameAsDjpeg(grey, false);
}

TEST(BitmapJpeg, TruncatedOrEmptyStreamFailsCleanly) {
  std::ifstream in(AssetPath("photos/coffee_600x400.jpg"), std::ios::binary);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  OBitmap b;
  // The header alone: no image data follows, the decoder stops with an error.
  EXPECT_FALSE(b.LoadJpegFromMemory(data.data(), 100));
  EXPECT_FALSE(b.LoadJpegFromMemory(data.data(), 0));
  const std::uint8_t junk[] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(b.LoadJpegFromMemory(junk, sizeof junk));
  EXPECT_FALSE(b.LoadJpeg("/nonexistent.jpg"));
  // A stream cut in the middle of the scan still yields a picture of the full size.
  b.LoadJpegFromMemory(data.data(), data.size() / 2);
  EXPECT_EQ(b.Width(), 600);
}

TEST(BitmapText, DrawsOpaqueCellInBackColour) {
  OBitmap b;
  b.Create(120, 40, 0x0000FF);
  textStyle.textColor = 0x000000;
  textStyle.backColor = 0xFFFFFF;
  textStyle.pointSize = 10;
  int w = 0, h = 0;
  ASSERT_TRUE(b.TextExtent("Hello", &w, &h));
  EXPECT_GT(w, 20);
  EXPECT_GE(h, 13);
  b.DrawText("Hello", 10, 10);
  // The cell's top is on picture row y - 1: row 9 is painted, row 8 is not.
  EXPECT_EQ(b.PixelAt(10, 9), 0xFFFFFF);
  EXPECT_EQ(b.PixelAt(10, 8), 0x0000FF);
  int dark = 0;
  for (int y = 9; y < 9 + h; ++y)
    for (int x = 10; x < 10 + w; ++x) dark += (b.PixelAt(x, y) & 0xFF) < 128;
  EXPECT_GT(dark, 20);
}

// The font mapping: a point size of 40 asks for a 53-pixel em, one of -40
// for a 53-pixel cell; both are readable text, the second a little smaller.
TEST(BitmapText, NegativePointSizesGiveTheCellHeight) {
  OBitmap b;
  b.Create(400, 100, 0xFFFFFF);
  int w = 0, positive = 0, negative = 0;
  textStyle.pointSize = 40;
  ASSERT_TRUE(b.TextExtent("Hello", &w, &positive));
  textStyle.pointSize = -40;
  ASSERT_TRUE(b.TextExtent("Hello", &w, &negative));
  textStyle.pointSize = 10;
  EXPECT_GT(positive, 53);
  EXPECT_GE(negative, 48);
  EXPECT_LE(negative, 53);
  EXPECT_GT(w, 60);
}

}  // namespace
