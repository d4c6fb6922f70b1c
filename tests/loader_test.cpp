#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/command_line.h"
#include "loader/picture.h"
#include "loader/profile.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/paths.h"

namespace {

std::vector<std::string> Words(const std::string& line) { return platform::SplitCommandLine(line); }

TEST(LoaderCommandLine, TableOfTails) {
  struct Case { const char* tail; LoaderMode mode; std::uint64_t window; };
  const Case cases[] = {
      {"/C", LoaderMode::Configure, 0},       {"-c", LoaderMode::Configure, 0},
      {"/c:1234", LoaderMode::Configure, 0},  {"/P 1234", LoaderMode::Preview, 1234},
      {"-p 0x2a", LoaderMode::Preview, 42},   {"/p", LoaderMode::Preview, 0},
      {"/p junk", LoaderMode::Preview, 0},    {"", LoaderMode::Run, 0},
      {"/s", LoaderMode::Run, 0},             {"/c /p 5", LoaderMode::Configure, 0},
      {"/a 1234", LoaderMode::ChangePassword, 1234}, {"/S", LoaderMode::Run, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const LoaderCommand command = ParseLoaderCommand(Words(c.tail));
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.window, c.window);
  }
}

TEST(LoaderProfile, ReadsSectionsCaseInsensitiveTrimmedAndUnquoted) {
  const std::string path = ScratchDir() + "/kestrune.ini";
  platform::WriteFileReplacing(path,
                               "; comment\r\n[other]\r\nEXE=wrong\r\n[Grafitel]\r\n  exe =  \"/opt/v/velloria -x\"  \r\n"
                               "BkColor=FF\r\nEmpty=\r\n");
  EXPECT_EQ(ReadProfileString(path, "grafitel", "EXE", "d"), "/opt/v/velloria -x");
  EXPECT_EQ(ReadProfileString(path, "GRAFITEL", "bkcolor", "0"), "FF");
  EXPECT_EQ(ReadProfileString(path, "grafitel", "Empty", "d"), "");
  EXPECT_EQ(ReadProfileString(path, "grafitel", "Missing", "d"), "d");
  EXPECT_EQ(ReadProfileString(path + ".none", "grafitel", "EXE", "d"), "d");
  platform::WriteFileReplacing(path, "[g]\nlong=" + std::string(2000, 'x') + "\n");
  EXPECT_EQ(ReadProfileString(path, "g", "long", "").size(), 1023u);
}

TEST(LoaderProcess, CommandLinesSplitWithoutAShell) {
  EXPECT_EQ(Words("/a/b/velloria -root"), (std::vector<std::string>{"/a/b/velloria", "-root"}));
  EXPECT_EQ(Words("\"/my dir/v\" 'x' $HOME"), (std::vector<std::string>{"/my dir/v", "'x'", "$HOME"}));
  EXPECT_EQ(Words("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(platform::FolderOf("/opt/v/velloria"), "/opt/v");
  EXPECT_EQ(platform::FolderOf("velloria"), "");
  EXPECT_EQ(platform::StartProcess({"/nonexistent/program"}, ""), 0);
}

TEST(LoaderPicture, BmpFilesOfSeveralDepths) {
  const std::string path = ScratchDir() + "/p.bmp";
  for (const char* type : {"-type TrueColor", "-type Palette"}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(std::system(("/usr/bin/convert -size 3x2 xc:red -fill blue -draw 'point 0,0' " + std::string(type) + " bmp3:" + path).c_str()), 0);
    LoaderPicture p;
    ASSERT_TRUE(LoadBmp(path, &p));
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.pixels[0], 255);  // blue at the top-left
    EXPECT_EQ(p.pixels[2], 0);
    EXPECT_EQ(p.pixels[5], 255);  // red beside it
  }
  platform::WriteFileReplacing(path, "BM not really");
  LoaderPicture bad;
  EXPECT_FALSE(LoadBmp(path, &bad));
  // Stretching distorts to fill the whole target.
  LoaderPicture two;
  two.width = 2;
  two.height = 1;
  two.pixels = {1, 1, 1, 2, 2, 2};
  std::vector<std::uint8_t> out = Stretch(two, 4, 3);
  EXPECT_EQ(out[3 * 1], 1);
  EXPECT_EQ(out[3 * 2], 2);
  EXPECT_EQ(out[3 * (4 * 2 + 3)], 2);
}

}  // namespace
