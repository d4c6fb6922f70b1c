// HEIC, AVIF and WebP photos: decoded as the formats' own tools decode them,
// turned upright once, their date taken read, and damaged or oversized
// files refused with the reason before any picture is made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/bitmap_scale.h"
#include "framework/photo.h"
#include "platform/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/memory.h"
#include "tests/support/paths.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/ppm.h"

namespace {

// The mean difference of all channels of all pixels; -1 for another size.
double MeanDifference(const OBitmap& b, const PpmImage& expected) {
  if (b.Width() != expected.width || b.Height() != expected.height) return -1;
  long long sum = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const int got = b.PixelAt(x, y), want = static_cast<int>(expected.At(x, y));
      for (int shift : {0, 8, 16}) sum += std::abs(((got >> shift) & 0xFF) - ((want >> shift) & 0xFF));
    }
  return static_cast<double>(sum) / (3.0 * b.Width() * b.Height());
}

// The picture as the format's own command-line decoder gives it.
bool DecodeWithTheFormatsTool(const std::string& path, PpmImage* image) {
  const std::string ppm = path + ".ppm";
  const std::string command = path.substr(path.size() - 5) == ".webp"
                                  ? "dwebp -quiet '" + path + "' -ppm -o '" + ppm + "'"
                                  : "heif-convert '" + path + "' '" + path + ".png' >/dev/null && /usr/bin/convert '" +
                                        path + ".png' '" + ppm + "'";
  return std::system(command.c_str()) == 0 && ReadPpm(ppm, image);
}

PpmImage AsPpm(const OBitmap& b) {
  PpmImage image;
  image.width = b.Width();
  image.height = b.Height();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) image.pixels.push_back(static_cast<std::uint32_t>(b.PixelAt(x, y)));
  return image;
}

bool ReadReference(const std::string& command, const std::string& ppm, PpmImage* image) {
  return std::system(command.c_str()) == 0 && ReadPpm(ppm, image);
}

const char* const kFormats[] = {"heic", "avif", "webp"};

TEST(PhotoFormats, EachDecodesAsItsOwnToolDoesAndLargeOnesAreFitted) {
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const std::string path = ScratchDir() + "/citrus." + format;
    ASSERT_TRUE(ConvertPhoto(AssetPath("photos/citrus_1350x890.jpg"), path));
    PpmImage reference;
    ASSERT_TRUE(DecodeWithTheFormatsTool(path, &reference));
    OBitmap whole, fitted;
    OPhotoInfo info;
    std::string error;
    ASSERT_TRUE(ReadPhoto(path, OPhotoRequest{false, false}, &whole, &info, &error)) << error;
    EXPECT_EQ(info.storedWidth, 1350);
    EXPECT_EQ(info.storedHeight, 890);
    EXPECT_EQ(std::string(info.format), format == std::string("webp")   ? "WebP"
                                        : format == std::string("heic") ? "HEIC"
                                                                        : "AVIF");
    const double difference = MeanDifference(whole, reference);
    EXPECT_GE(difference, 0);
    EXPECT_LT(difference, 1.0);
    // Fitted for sketching: 640 on the long side, as the whole picture
    // scaled down (WebP is scaled by its own decoder while it decodes).
    ASSERT_TRUE(ReadPhoto(path, OPhotoRequest(), &fitted, nullptr, &error)) << error;
    OBitmap expected;
    ASSERT_TRUE(ScaleDownToFit(whole, 640, 640, &expected));
    ASSERT_EQ(fitted.Width(), 640);
    EXPECT_LT(MeanDifference(fitted, AsPpm(expected)), 2.0);
    EXPECT_GE(MeanDifference(fitted, AsPpm(expected)), 0);
  }
}

// Stored on its side with EXIF orientation 6 (a quarter turn clockwise to
// show it): a WebP is turned by its EXIF block; a HEIC by its rotation box,
// while its EXIF block, which phones fill in as well, is not applied again.
// Every format gives the date taken.
TEST(PhotoFormats, PhotosStoredTurnedComeOutUprightOnceWithTheirDate) {
  const std::string dir = ScratchDir() + "/turned";
  platform::MakeDirectories(dir);
  const std::string plain = MakeAsymmetricJpeg(dir + "/plain.jpg", 48, 32);
  ASSERT_FALSE(plain.empty());
  const std::string turned = dir + "/turned.jpg";
  platform::WriteFileReplacing(turned, WithExifDateTaken(FileBytes(plain), 6, "2019:07:14 09:30:00"));
  PpmImage upright;
  ASSERT_TRUE(ReadReference("/usr/bin/convert " + turned + " -auto-orient " + dir + "/upright.ppm",
                            dir + "/upright.ppm", &upright));
  ASSERT_EQ(upright.width, 32);
  ASSERT_TRUE(ConvertPhoto(turned, dir + "/turned.webp"));
  ASSERT_TRUE(ConvertPhoto(turned, dir + "/turned.avif"));
  // heif-enc keeps the pixels as stored and the EXIF block as it is.
  ASSERT_TRUE(ConvertPhoto(turned, dir + "/exif-only.heic"));
  ASSERT_EQ(std::system((BinPath("heif_turn") + " " + dir + "/exif-only.heic " + dir + "/turned.heic 6").c_str()), 0);
  struct Case {
    const char* name;
    int width, orientation;  // the picture's width, the EXIF orientation applied
  };
  const Case cases[] = {
      {"turned.jpg", 32, 6},     {"turned.webp", 32, 6}, {"turned.heic", 32, 1},
      {"exif-only.heic", 48, 1}, {"turned.avif", 48, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OBitmap picture;
    OPhotoInfo info;
    std::string error;
    ASSERT_TRUE(ReadPhoto(dir + "/" + c.name, OPhotoRequest(), &picture, &info, &error)) << error;
    EXPECT_EQ(info.orientation, c.orientation);
    EXPECT_EQ(info.taken.year, 2019);
    EXPECT_EQ(info.taken.month, 7);
    EXPECT_EQ(info.taken.day, 14);
    ASSERT_EQ(picture.Width(), c.width);
    if (c.width == 32) {
      EXPECT_LT(MeanDifference(picture, upright), 8.0);
    }
  }
  OBitmap picture;
  OPhotoInfo info;
  std::string error;
  ASSERT_TRUE(ReadPhoto(plain, OPhotoRequest(), &picture, &info, &error)) << error;
  EXPECT_FALSE(info.taken.Known());
}

// Truncated, damaged and oversized files of each format: refused with the
// reason, no picture made, and a header claiming 100,000 x 100,000 pixels
// refused before anything is decoded.
TEST(PhotoFormats, DamagedAndOversizedFilesAreRefusedBeforeDecoding) {
  const std::string dir = ScratchDir() + "/damaged";
  platform::MakeDirectories(dir);
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const std::string good = dir + "/good." + format;
    // WebP's size field sits in its extended header, which the EXIF block brings.
    const std::string withExif = dir + "/exif.jpg";
    platform::WriteFileReplacing(
        withExif, WithExifDateTaken(FileBytes(AssetPath("photos/coffee_600x400.jpg")), 1, "2020:01:02 03:04:05"));
    ASSERT_TRUE(ConvertPhoto(withExif, good));
    const std::string bytes = FileBytes(good);
    // The picture's own headers: WebP's VP8 chunk and frame header after
    // the extended header, HEIF's boxes after the file type's first brands.
    std::string damaged = bytes;
    const std::size_t from = format == std::string("webp") ? 30 : 16;
    for (std::size_t i = from; i < from + 32; ++i) damaged[i] = static_cast<char>(0xA5);
    const std::string huge = HeaderDeclaring(bytes, 100000, 100000);
    ASSERT_FALSE(huge.empty());
    const struct {
      std::string name, bytes, reason;
    } cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2), "not a decodable"},
        {"damaged", damaged, "not a decodable"},
        {"huge", huge, "100000"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string path = dir + "/" + c.name + "." + format;
      platform::WriteFileReplacing(path, c.bytes);
      const long growthKb = PeakMemoryGrowthKb([&] {
        OBitmap picture;
        std::string error;
        const bool refused = !ReadPhoto(path, OPhotoRequest(), &picture, nullptr, &error) && !picture.HasPixels() &&
                             error.find(c.reason) != std::string::npos && error.find('\n') == std::string::npos;
        if (!refused) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return refused;
      });
      EXPECT_GE(growthKb, 0) << "not refused as it should be";
      EXPECT_LT(growthKb, 16 * 1024) << "KiB";
    }
  }
}

// A HEIF grid or overlay is made on the canvas its own header names: a
// grid of its picture's size (one 64x64 tile cropped to 60x40) decodes as
// libheif's tool decodes it. Refused before any canvas is made: a grid
// naming 20000x20000 for a picture of 60x40 (libheif's tool takes 2.3 GB
// for it), and two finds of the fuzzer: a grid whose header lies past the
// end of its box (libheif read it as 19561x27759), and a grid whose tile
// is an overlay of 26728x56207, referred to by a box that does not fit;
// and a 64x64 picture whose coded stream says 30000x30000 (refused by the
// decoder before it makes the frame).
TEST(PhotoFormats, AHeifGridIsDecodedOnlyOnACanvasOfItsPicturesSize) {
  const std::string seeds = std::string(VELLORIA_SOURCE_DIR) + "/tests/fuzz/seeds/heif/";
  const std::string grid = ScratchDir() + "/grid.heic";
  platform::WriteFileReplacing(grid, FileBytes(seeds + "grid.heic"));
  PpmImage reference;
  ASSERT_TRUE(DecodeWithTheFormatsTool(grid, &reference));
  OBitmap picture;
  std::string error;
  ASSERT_TRUE(ReadPhoto(grid, OPhotoRequest(), &picture, nullptr, &error)) << error;
  EXPECT_EQ(picture.Width(), 60);
  EXPECT_EQ(picture.Height(), 40);
  const double difference = MeanDifference(picture, reference);
  EXPECT_GE(difference, 0);
  EXPECT_LT(difference, 1.0);
  const struct {
    const char *file, *reason;
  } cases[] = {
      {"grid_canvas_larger.heic", "not a decodable HEIC: a canvas of 20000x20000 pixels for a picture of 60x40"},
      {"grid_header_past_its_box.heic", "not a decodable HEIC: its item tables cannot be read"},
      {"overlay_tile_reference_past_its_box.heic",
       "not a decodable HEIC: a canvas of 26728x56207 pixels for a picture of 16x12"},
      {"identity_of_an_unknown_item.heic",
       "not a decodable HEIC: a picture made of item 1, of a kind it cannot decode ('hvc2')"},
      {"identity_of_an_unknown_item_in_a_long_box.heic",
       "not a decodable HEIC: a picture made of item 1, of a kind it cannot decode ('hvc2')"},
      {"coded_larger_than_its_item.heic",
       "not a decodable HEIC: Memory allocation error: Security limit exceeded: Coded image size 30000x30000 "
       "exceeds the maximum image size 64x64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const long growthKb = PeakMemoryGrowthKb([&] {
      OBitmap none;
      const bool refused =
          !ReadPhoto(seeds + c.file, OPhotoRequest(), &none, nullptr, &error) && !none.HasPixels() && error == c.reason;
      if (!refused) std::fprintf(stderr, "%s\n", error.c_str());
      return refused;
    });
    EXPECT_GE(growthKb, 0) << "not refused as it should be";
    EXPECT_LT(growthKb, 16 * 1024) << "KiB";
  }
}

// An animated WebP gives its first frame; a WebP's alpha is laid on white,
// or kept as the mask when asked for.
TEST(PhotoFormats, AnAnimatedWebpGivesItsFirstFrameAndAlphaIsKeptOrLaidOnWhite) {
  const std::string dir = ScratchDir() + "/webp-kinds";
  platform::MakeDirectories(dir);
  ASSERT_EQ(std::system(("cd " + dir +
                         " && /usr/bin/convert -size 24x16 xc:red red.png && /usr/bin/convert -size 24x16 "
                         "xc:blue blue.png && /usr/bin/convert -size 4x3 xc:'rgba(0,0,255,0.5)' half.png && "
                         "img2webp -lossless red.png blue.png -o animated.webp >/dev/null 2>&1 && "
                         "cwebp -quiet -lossless -exact half.png -o half.webp")
                            .c_str()),
            0);
  OBitmap first, onWhite, masked;
  OPhotoInfo info;
  std::string error;
  ASSERT_TRUE(ReadPhoto(dir + "/animated.webp", OPhotoRequest(), &first, &info, &error)) << error;
  EXPECT_EQ(first.Width(), 24);
  EXPECT_EQ(first.PixelAt(12, 8), 0xFF0000);
  ASSERT_TRUE(ReadPhoto(dir + "/half.webp", OPhotoRequest(), &onWhite, nullptr, &error)) << error;
  EXPECT_EQ(onWhite.PixelAt(3, 2) & 0xFF, 0xFF);
  EXPECT_GT(onWhite.PixelAt(3, 2) >> 16, 100) << "half white, not half black";
  EXPECT_EQ(onWhite.image->mask, nullptr);
  ASSERT_TRUE(ReadPhoto(dir + "/half.webp", OPhotoRequest{false, true}, &masked, nullptr, &error)) << error;
  EXPECT_EQ(masked.PixelAt(3, 2), 0x0000FF);
  ASSERT_NE(masked.image->mask, nullptr);
  EXPECT_NEAR(masked.image->mask[0], 127, 1);
}

}  // namespace
