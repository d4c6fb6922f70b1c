// The real renderer drawing photos of every format on a private Xvfb
// server, each from a photo folder that holds only that format.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <string>

#include "framework/bitmap.h"
#include "platform/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/paths.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/xvfb_fixture.h"

namespace {

constexpr std::uint32_t kPaper = 0xE4D5C2u;

class PhotosOnX11 : public OnXvfb<800, 600> {
 protected:
  // Pixels clearly off the paper: the pencil's strokes.
  int StrokePixels() {
    PpmImage screen;
    if (!ReadScreen(server->Name(), &screen)) return -1;
    int n = 0;
    for (std::uint32_t p : screen.pixels) n += ChannelDistance(p, kPaper) > 50;
    return n;
  }
  // The renderer's paper at the screen's top-left and bottom-right
  // corners: its window is up, and the screen no longer the server's black.
  bool PaperShown() {
    return ScreenPixel(server->Name(), 0, 0) == kPaper && ScreenPixel(server->Name(), 799, 599) == kPaper;
  }
  // The ink in the screen's bottom-right corner, below the sketch (a 3:2
  // photo drawn 800 pixels wide ends 34 pixels above the bottom), where the
  // date goes: the width of the box around it, 0 for none.
  int CornerInkWidth() {
    PpmImage screen;
    if (!ReadScreen(server->Name(), &screen)) return -1;
    int left = screen.width, right = -1;
    for (int y = screen.height - 30; y < screen.height; ++y)
      for (int x = screen.width - 200; x < screen.width; ++x)
        if (ChannelDistance(screen.At(x, y), kPaper) > 40) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    return right < 0 ? 0 : right - left + 1;
  }
};

// The width the renderer's date text takes, as the program's own text
// drawing gives it (the date's small size, the settings window's face).
int DateTextWidth(const char* text) {
  const TextStyle kept = textStyle;
  textStyle.pointSize = 9;
  OBitmap scratch(8, 8);
  int width = 0, height = 0;
  scratch.TextExtent(text, &width, &height);
  textStyle = kept;
  return width;
}

// No clips and no intro: what appears on the paper is drawn from the
// photo, and without a photo it could draw the renderer would end with 255.
TEST_F(PhotosOnX11, AFolderOfOneFormatIsDrawn) {
  for (const char* format : {"heic", "avif", "webp"}) {
    SCOPED_TRACE(format);
    const std::string dir = ScratchDir() + "/only-" + format, photos = dir + "/photos";
    platform::MakeDirectories(dir + "/clp");
    platform::MakeDirectories(photos);
    ASSERT_TRUE(ConvertPhoto(AssetPath("photos/coffee_600x400.jpg"), photos + "/coffee." + format));
    ChildProcess renderer({BinPath("velloria"), "-photos", photos}, dir, {"DISPLAY=" + server->Name()});
    ASSERT_TRUE(WaitUntil([&] { return PaperShown() || !renderer.Running(); }, 60000));
    EXPECT_TRUE(WaitUntil([&] { return StrokePixels() > 2000 || !renderer.Running(); }, 60000));
    ASSERT_TRUE(renderer.Running()) << "the renderer found no picture";
    ASSERT_EQ(X("xdotool key a"), 0);
    EXPECT_EQ(renderer.Wait(10000), 0);
  }
}

// ShowDate: a photo's EXIF date taken, written in the corner while it is
// drawn, in the format of the locale the renderer runs in (made here with
// localedef: 14.07.2019 in German, 07/14/19 in C); nothing for a photo
// without a date or a clip, and nothing with the setting off.
TEST_F(PhotosOnX11, ShowDateWritesTheDateTakenInTheLocalesFormat) {
  const std::string base = ScratchDir() + "/show-date";
  platform::MakeDirectories(base + "/dated");
  platform::MakeDirectories(base + "/undated");
  platform::MakeDirectories(base + "/data/clp");
  platform::MakeDirectories(base + "/locales");
  ASSERT_EQ(std::system(("localedef -i de_DE -f UTF-8 " + base + "/locales/de_DE.UTF-8 >/dev/null 2>&1").c_str()), 0);
  const std::string cat = FileBytes(AssetPath("photos/chelsea_cat_451x300.jpg"));
  platform::WriteFileReplacing(base + "/dated/cat.jpg", WithExifDateTaken(cat, 1, "2019:07:14 09:30:00"));
  platform::WriteFileReplacing(base + "/undated/cat.jpg", cat);
  struct Case {
    const char* name;
    std::string photos, settings, option, locale;
    bool clip;     // the data folder holds a clip (and a photo folder none)
    int inkWidth;  // of the date written; 0: none
  };
  const std::vector<Case> cases = {
      {"German, from the file", "dated", "ShowDate=1\r\n", "", "de_DE.UTF-8", false, DateTextWidth("14.07.2019")},
      {"C, from the option", "dated", "", "-show-date", "C", false, DateTextWidth("07/14/19")},
      {"off", "dated", "ShowDate=0\r\n", "", "C", false, 0},
      {"no date", "undated", "ShowDate=1\r\n", "", "C", false, 0},
      {"a clip", "", "ShowDate=1\r\n", "", "C", true, 0},
  };
  const std::string clip = std::string(VELLORIA_DATA_DIR) + "/clp/coffee_600x400.clp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WriteFileReplacing(base + "/data/velloria.ini", c.settings);
    ASSERT_EQ(
        std::system((c.clip ? "cp " + clip + " " + base + "/data/clp/" : "rm -f " + base + "/data/clp/*").c_str()), 0);
    std::vector<std::string> argv = {BinPath("velloria"), "--data", base + "/data"};
    if (!c.photos.empty()) argv.insert(argv.end(), {"-photos", base + "/" + c.photos});
    if (!c.option.empty()) argv.push_back(c.option);
    ChildProcess renderer(argv, base,
                          {"DISPLAY=" + server->Name(), "LOCPATH=" + base + "/locales", "LC_ALL=" + c.locale});
    ASSERT_TRUE(WaitUntil([&] { return PaperShown() || !renderer.Running(); }, 60000));
    // The date is written as the drawing starts: with strokes on the
    // screen, it stands there, or nothing will.
    EXPECT_TRUE(WaitUntil([&] { return StrokePixels() > 2000 || !renderer.Running(); }, 60000));
    EXPECT_NEAR(CornerInkWidth(), c.inkWidth, 2);
    ASSERT_TRUE(renderer.Running());
    ASSERT_EQ(X("xdotool key a"), 0);
    EXPECT_EQ(renderer.Wait(10000), 0);
  }
}

}  // namespace
