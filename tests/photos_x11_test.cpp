// The real renderer drawing photos of every format on a private Xvfb
// server, each from a photo folder that holds only that format.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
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
};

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
    EXPECT_TRUE(WaitUntil([&] { return StrokePixels() > 2000 || !renderer.Running(); }, 60000));
    ASSERT_TRUE(renderer.Running()) << "the renderer found no picture";
    ASSERT_EQ(X("xdotool key a"), 0);
    EXPECT_EQ(renderer.Wait(10000), 0);
  }
}

}  // namespace
