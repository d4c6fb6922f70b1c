// The photo reader: pictures turned upright, sizes checked before decoding,
// large JPEGs decoded scaled, and files that do not decode cleanly refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/bitmap_scale.h"
#include "framework/jpeg_decode.h"
#include "framework/photo.h"
#include "platform/files.h"
#include "tests/support/compare.h"
#include "tests/support/file_bytes.h"
#include "tests/support/memory.h"
#include "tests/support/paths.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/ppm.h"

namespace {

// The stored picture is 48x32, with unequal sides, so a quarter turn that is left out or applied
// twice shows in the width alone. The pixel comparison is there for what the size cannot tell: the
// mirrored and half-turned orientations.
TEST(PhotoReader, EveryExifOrientationComesOutUprightAsImageMagickTurnsIt) {
  const std::string plain = MakeAsymmetricJpeg(ScratchDir() + "/asym.jpg", 48, 32);
  ASSERT_FALSE(plain.empty());
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    const std::string path = ScratchDir() + "/oriented" + std::to_string(orientation) + ".jpg";
    // All eight files hold the same coded picture and differ in their EXIF orientation, so a
    // failure points to the turning and not to the JPEG data.
    platform::WriteFileReplacing(path, WithExifOrientation(FileBytes(plain), orientation));
    const std::string reference = path + ".ppm";
    ASSERT_EQ(std::system(("/usr/bin/convert " + path + " -auto-orient " + reference).c_str()), 0);
    PpmImage upright;
    ASSERT_TRUE(ReadPpm(reference, &upright));
    OBitmap picture;
    OPhotoInfo info;
    std::string error;
    ASSERT_TRUE(ReadPhoto(path, OPhotoRequest(), &picture, &info, &error)) << error;
    EXPECT_EQ(info.orientation, orientation);
    // Orientations 5 to 8 swap the sides, so the 48x32 picture comes out 32 wide; 1 to 4 leave it
    // 48 wide.
    EXPECT_EQ(picture.Width(), orientation >= 5 ? 32 : 48);
    ExpectSamePixels(picture, upright, 2);
  }
}

// Calls the JPEG decoder directly, so that each row can set its own side to keep and its own pixel
// budget. The expected sizes follow from halving, quartering or taking an eighth, rounded up, with
// the strongest reduction that still leaves the long side at keepSide or more.
TEST(PhotoReader, LargeJpegsAreDecodedScaledWithinTheBudget) {
  const std::string small = FileBytes(MakeAsymmetricJpeg(ScratchDir() + "/small.jpg", 64, 48));
  struct Case {
    // keepSide is the length the long side must not fall below; 0 asks for the full size.
    int width, height, keepSide;
    // In pixels, and compared with the picture as it will be made, not as stored; 0 sets no
    // budget.
    long long budget;
    int outWidth, outHeight;  // 0: refused
  };
  // Worked through: 1279 halves to 639.5, rounded up to 640, while 1278 halves to 639 and so stays
  // whole. 16384x100 at an eighth is 2048x13, though its long side is still far above 640. With a
  // budget of 1,000,000, 2000x1500 at full size is 3,000,000 pixels and refused, but keeping 640
  // allows half, 1000x750 or 750,000 pixels, which fits.
  const Case cases[] = {
      {2560, 1920, 640, 0, 640, 480},                                    // a quarter
      {1279, 959, 640, 0, 640, 480},                                     // half: the long side still reaches 640
      {1278, 958, 640, 0, 1278, 958},                                    // half would fall short
      {16384, 100, 640, 0, 2048, 13},                                    // an eighth at most
      {2000, 1500, 0, 0, 2000, 1500},                                    // full size asked for
      {2000, 1500, 0, 1000000, 0, 0},                                    // 3 million pixels refused before decoding
      {2000, 1500, 640, 1000000, 1000, 750}, {16385, 16, 640, 0, 0, 0},  // past the side limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " keep " + std::to_string(c.keepSide));
    const std::string jpeg = JpegDeclaring(small, c.width, c.height);
    OJpegRequest request;
    request.keepSide = c.keepSide;
    request.pixelBudget = c.budget;
    std::string message;
    OJpegResult result;
    result.message = &message;
    OBitmap picture;
    const bool ok =
        DecodeJpeg(picture, nullptr, reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), request, &result);
    // Checked ahead of the branch because a refused picture must report its stored width too.
    EXPECT_EQ(result.storedWidth, c.width);
    if (c.outWidth == 0) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(picture.HasPixels()) << "refused before the picture was made";
      EXPECT_NE(message.find("refused"), std::string::npos) << message;
      continue;
    }
    // The data ends long before such a picture does: without strictness the
    // decoder fills in the rest.
    EXPECT_TRUE(ok) << message;
    EXPECT_EQ(picture.Width(), c.outWidth);
    EXPECT_EQ(picture.Height(), c.outHeight);
  }
}

TEST(PhotoReader, FilesThatDoNotDecodeCleanlyAreRefusedWithTheReason) {
  const std::string dir = ScratchDir() + "/refused";
  // This also makes the folder the other files go into, so it has to come before the writes. The
  // inner folder carries a photo's name to show that the name alone does not make a file readable.
  platform::MakeDirectories(dir + "/folder.jpg");
  const std::string good = FileBytes(AssetPath("photos/coffee_600x400.jpg"));
  platform::WriteFileReplacing(dir + "/truncated.jpg", good.substr(0, good.size() / 2));
  platform::WriteFileReplacing(dir + "/text.jpg", "this is not a picture\n");
  platform::WriteFileReplacing(dir + "/huge.png", PngDeclaring(16000, 16000));
  platform::WriteFileReplacing(dir + "/huge.jpg", JpegDeclaring(good, 16000, 16000));
  // Past the decoders' own largest sides, few pixels as they hold.
  platform::WriteFileReplacing(dir + "/wide.jpg", JpegDeclaring(good, 65535, 10));
  // Two million pixels in a single row: the width is what gets it refused, not the pixel count.
  platform::WriteFileReplacing(dir + "/wide.png", PngDeclaring(2000000, 1));
  ASSERT_EQ(
      std::system(("/usr/bin/convert -size 64x48 gradient:white-black -interlace JPEG " + dir + "/p.jpg").c_str()), 0);
  platform::WriteFileReplacing(dir + "/huge-progressive.jpg", JpegDeclaring(FileBytes(dir + "/p.jpg"), 16000, 16000));
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it. mkfifo also fails if the name already exists, so the scratch folder
  // must not hold one from an earlier run.
  ASSERT_EQ(mkfifo((dir + "/fifo.jpg").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool fitForSketch;
    const char* reason;
  };
  // huge.jpg appears twice because the request decides how far it gets. At full size it is refused
  // for its 256 million pixels; fitted, an eighth is 2000x2000, or 4 million, so decoding starts
  // and then fails on the data.
  const Case cases[] = {
      {"truncated.jpg", true, "Premature end of JPEG file"},
      {"text.jpg", true, "not a photo file (JPEG, PNG, HEIC, AVIF or WebP)"},
      {"huge.png", true, "refused"},
      {"huge.jpg", false, "refused"},           // 256 million pixels at full size
      {"huge.jpg", true, "Corrupt JPEG data"},  // an eighth fits the budget; the data does not
      // A progressive picture keeps all its coefficients: 768 MB for this one.
      {"huge-progressive.jpg", true, "Backing store not supported"},
      {"wide.jpg", true, "Maximum supported image dimension is 65500 pixels"},
      {"wide.png", true, "Invalid IHDR data"},  // wider than libpng's 1000000
      {"fifo.jpg", true, "not a readable file"},
      {"folder.jpg", true, "not a readable file"},
      {"missing.jpg", true, "not a readable file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OBitmap picture;
    std::string error;
    EXPECT_FALSE(ReadPhoto(dir + "/" + c.name, OPhotoRequest{c.fitForSketch, false}, &picture, nullptr, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(PhotoReader, LargePngsAreScaledWhileReadAsTheWholePictureWouldBe) {
  // "PNG" interlacing delivers the picture in seven passes over the whole area, so its rows are
  // not final in one run from top to bottom as they are with "None". Both must give the same
  // scaled result.
  for (const char* interlace : {"None", "PNG"}) {
    SCOPED_TRACE(interlace);
    const std::string path = ScratchDir() + "/large-" + interlace + ".png";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 1500x1000 gradient:white-black -fill red -draw 'circle 700,500 "
                           "700,100' -interlace " +
                           std::string(interlace) + " " + path)
                              .c_str()),
              0);
    OBitmap whole, fitted, expected;
    std::string error;
    ASSERT_TRUE(ReadPhoto(path, OPhotoRequest{false, false}, &whole, nullptr, &error)) << error;
    ASSERT_TRUE(ReadPhoto(path, OPhotoRequest(), &fitted, nullptr, &error)) << error;
    ASSERT_TRUE(ScaleDownToFit(whole, 640, 640, &expected));
    ASSERT_EQ(fitted.Width(), 640);
    // 1000 * 640 / 1500 is 426.67, and the short side is rounded down.
    ASSERT_EQ(fitted.Height(), 426);
    // Counted over the whole picture, so a mismatch gives one failure with its extent rather than
    // one for each pixel. No tolerance is allowed here.
    int differing = 0;
    for (int y = 0; y < fitted.Height(); ++y)
      for (int x = 0; x < fitted.Width(); ++x) differing += fitted.PixelAt(x, y) != expected.PixelAt(x, y);
    EXPECT_EQ(differing, 0);
  }
}

TEST(PhotoReader, PngsAreLaidOnWhiteOrKeepTheirAlphaAsTheMask) {
  const std::string path = ScratchDir() + "/half.png";
  ASSERT_EQ(std::system(("/usr/bin/convert -size 4x3 xc:'rgba(0,0,255,0.5)' " + path).c_str()), 0);
  OBitmap onWhite, masked;
  std::string error;
  ASSERT_TRUE(ReadPhoto(path, OPhotoRequest(), &onWhite, nullptr, &error)) << error;
  // Half-transparent blue over white is about 0x7F7FFF: blue stays full and red rises to about
  // 127. Over black, red would be 0.
  const int mixed = onWhite.PixelAt(3, 2);
  EXPECT_EQ(mixed & 0xFF, 0xFF);
  EXPECT_GT(mixed >> 16, 100) << std::hex << mixed;  // half white, not half black
  EXPECT_EQ(onWhite.image->mask, nullptr);
  // With the mask asked for, the colour must stay unmixed, 0x0000FF, and the alpha goes to the
  // mask: 0.5 of 255 is 127.5, hence the tolerance of 1.
  ASSERT_TRUE(ReadPhoto(path, OPhotoRequest{false, true}, &masked, nullptr, &error)) << error;
  EXPECT_EQ(masked.PixelAt(3, 2), 0x0000FF);
  ASSERT_NE(masked.image->mask, nullptr);
  EXPECT_NEAR(masked.image->mask[0], 127, 1);
}

// Warnings that leave the picture whole do not refuse it; damaged data
// still does. The JFIF revision sits in the APP0 segment right after the
// start marker (bytes 11 and 12).
TEST(PhotoReader, OnlyWarningsAboutDamagedDataRefuseAJpeg) {
  const std::string good = FileBytes(AssetPath("photos/chelsea_cat_451x300.jpg"));
  // Makes sure the revision bytes are where the test patches them. The length of 5 is given so
  // that the identifier's closing zero byte is compared as well.
  ASSERT_EQ(good.compare(6, 5, std::string("JFIF\0", 5)), 0);
  std::string revision201 = good;
  // libjpeg warns about a major revision other than 1 but decodes the picture all the same.
  revision201[11] = 2;
  revision201[12] = 1;
  struct Case {
    const char* name;
    std::string bytes;
    bool decodes;
  };
  // The second file has the same odd revision and only half its data, so the harmless warning must
  // not hide the one about the damage.
  const Case cases[] = {
      {"jfif-2.01.jpg", revision201, true},
      {"jfif-2.01-truncated.jpg", revision201.substr(0, revision201.size() / 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ScratchDir() + "/" + c.name;
    platform::WriteFileReplacing(path, c.bytes);
    OBitmap picture;
    std::string error;
    EXPECT_EQ(ReadPhoto(path, OPhotoRequest(), &picture, nullptr, &error), c.decodes) << error;
    if (c.decodes) {
      EXPECT_EQ(picture.Width(), 451);
    }
    std::remove(path.c_str());
  }
}

// A photo is read a block at a time: a file of many large APP1 segments
// (legal, and skipped) costs no more memory than one segment; a file above
// the size limit (here a sparse one) is refused before anything is read.
TEST(PhotoReader, LargeFilesAreStreamedOrRefusedByTheirSize) {
  const std::string good = FileBytes(AssetPath("photos/chelsea_cat_451x300.jpg"));
  // The APP1 marker, then the largest length the field can hold, 0xFFFF. The length counts its own
  // two bytes, which leaves 0xFFFD for the contents.
  std::string segment = "\xFF\xE1\xFF\xFF";
  // Added separately because in one literal the hex escape before it would run on into the E.
  segment += "Exif";
  segment.resize(4 + 0xFFFD, '\0');
  // The segments go between the two-byte start marker and the rest of the photo, so the reader has
  // to get past all of them before it reaches the picture.
  std::string padded = good.substr(0, 2);
  for (int i = 0; i < 640; ++i) padded += segment;  // 40 MiB
  padded += good.substr(2);
  const std::string path = ScratchDir() + "/app1-flood.jpg";
  platform::WriteFileReplacing(path, padded);
  // clear() alone keeps the capacity; the 40 MiB are to be given back before memory is measured.
  padded.clear();
  padded.shrink_to_fit();
  // The callback's result matters as much as the memory: a failed decode shows up as a negative
  // growth, so a photo given up early cannot pass as a cheap one.
  const long growthKb = PeakMemoryGrowthKb([&] {
    OBitmap picture;
    std::string error;
    return ReadPhoto(path, OPhotoRequest(), &picture, nullptr, &error) && picture.Width() == 451;
  });
  EXPECT_GE(growthKb, 0) << "the photo did not decode";
  EXPECT_LT(growthKb, 16 * 1024) << "KiB for a 40 MiB file";
  std::remove(path.c_str());

  const std::string sparse = ScratchDir() + "/huge-sparse.jpg";
  platform::WriteFileReplacing(sparse, good.substr(0, 16));
  // Extends the 16 bytes to one byte past the limit with a hole, so the file has the size without
  // the data being written.
  ASSERT_EQ(truncate(sparse.c_str(), static_cast<off_t>(kLargestPictureFile) + 1), 0);
  OBitmap picture;
  std::string error;
  EXPECT_FALSE(ReadPhoto(sparse, OPhotoRequest(), &picture, nullptr, &error));
  EXPECT_NE(error.find("file too large"), std::string::npos) << error;
  std::remove(sparse.c_str());
}

}  // namespace
