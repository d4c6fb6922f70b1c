/*
 * Checks the loader's parsing, program starting and bitmap reading through direct calls, with
 * files under ScratchDir() as input. Command-line text goes through the platform splitter before
 * ParseLoaderCommand, while settings and bitmaps are written to disk first and read back by path.
 * Bitmaps come either from /usr/bin/convert or byte by byte from BmpFile, and ExpectPixelsLike
 * compares the loader's result with what convert decodes from the same image. Several tests
 * overwrite or reuse a file from an earlier step, so the order of steps inside a test matters.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loader/command_line.h"
#include "loader/picture.h"
#include "loader/profile.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/memory.h"
#include "tests/support/paths.h"

namespace {

std::vector<std::string> Words(const std::string& line) { return platform::SplitCommandLine(line); }

// The first switch decides the mode: "/c /p 5" configures and leaves the 5 unread. A window number
// may be decimal or hexadecimal, so 0x2a gives 42; a missing or unreadable number gives 0. A tail
// with no switch at all means Run.
TEST(LoaderCommandLine, TableOfTails) {
  struct Case {
    const char* tail;
    LoaderMode mode;
    std::uint64_t window;
  };
  const Case cases[] = {
      {"/C", LoaderMode::Configure, 0},
      {"-c", LoaderMode::Configure, 0},
      {"/c:1234", LoaderMode::Configure, 0},
      {"/P 1234", LoaderMode::Preview, 1234},
      {"-p 0x2a", LoaderMode::Preview, 42},
      {"/p", LoaderMode::Preview, 0},
      {"/p junk", LoaderMode::Preview, 0},
      {"", LoaderMode::Run, 0},
      {"/s", LoaderMode::Run, 0},
      {"/c /p 5", LoaderMode::Configure, 0},
      {"/a 1234", LoaderMode::ChangePassword, 1234},
      {"/S", LoaderMode::Run, 0},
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
  // The [other] section comes first with the same key, so a lookup that ignored sections would
  // return "wrong". The exe line has blanks before the key, around the equals sign and after the
  // closing quote, and each line ends in CR LF, so the exact match below needs both trimming and
  // unquoting.
  platform::WriteFileReplacing(
      path,
      "; comment\r\n[other]\r\nEXE=wrong\r\n[Grafitel]\r\n  exe =  \"/opt/v/velloria -x\"  \r\n"
      "BkColor=FF\r\nEmpty=\r\n");
  EXPECT_EQ(ReadProfileString(path, "grafitel", "EXE", "d"), "/opt/v/velloria -x");
  EXPECT_EQ(ReadProfileString(path, "GRAFITEL", "bkcolor", "0"), "FF");
  // A key that is present with nothing after the equals sign gives an empty string. The default
  // stands in when the key or the whole file is missing, as the next two checks show.
  EXPECT_EQ(ReadProfileString(path, "grafitel", "Empty", "d"), "");
  EXPECT_EQ(ReadProfileString(path, "grafitel", "Missing", "d"), "d");
  EXPECT_EQ(ReadProfileString(path + ".none", "grafitel", "EXE", "d"), "d");
  // This replaces the whole file, so the sections above are gone. A value of 2000 characters comes
  // back cut to its first 1023.
  platform::WriteFileReplacing(path, "[g]\nlong=" + std::string(2000, 'x') + "\n");
  EXPECT_EQ(ReadProfileString(path, "g", "long", "").size(), 1023u);
}

TEST(LoaderProcess, CommandLinesSplitWithoutAShell) {
  EXPECT_EQ(Words("/a/b/velloria -root"), (std::vector<std::string>{"/a/b/velloria", "-root"}));
  // Double quotes group words and are removed. Single quotes and the dollar sign are ordinary
  // characters, because no shell takes part and nothing is expanded.
  EXPECT_EQ(Words("\"/my dir/v\" 'x' $HOME"), (std::vector<std::string>{"/my dir/v", "'x'", "$HOME"}));
  // An empty pair of quotes still counts as an argument.
  EXPECT_EQ(Words("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(platform::FolderOf("/opt/v/velloria"), "/opt/v");
  EXPECT_EQ(platform::FolderOf("velloria"), "");
  EXPECT_EQ(platform::StartProcess({"/nonexistent/program"}, ""), 0);
}

// A signal handled while a start waits to hear how the exec went (a timer's,
// here, many times over) does not make a program that cannot start pass
// for a started one.
TEST(LoaderProcess, ASignalDuringAStartIsNoStart) {
  struct sigaction tick = {}, before;
  tick.sa_handler = [](int) {};  // no SA_RESTART: waits are cut short
  sigemptyset(&tick.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &tick, &before), 0);
  // Times are seconds and microseconds: the first alarm comes after 100 microseconds and then one
  // every 100. The all-zero value disarms the timer.
  const itimerval often = {{0, 100}, {0, 100}}, off = {};
  setitimer(ITIMER_REAL, &often, nullptr);
  int started = 0;
  for (int i = 0; i < 300; ++i) started += platform::StartProcess({"/nonexistent/program"}, "") != 0;
  // The timer stops before the old handler returns. In the other order an alarm could arrive under
  // the default action for SIGALRM, which ends the process.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  EXPECT_EQ(started, 0);
}

TEST(LoaderProcess, ConfiguredCommandLinesFindTheirProgramAsWindowsDoes) {
  const std::string dir = ScratchDir() + "/programs";
  const std::string spaced = dir + "/my photos";
  const std::string beside = dir + "/beside";
  for (const std::string& folder : {spaced, beside, dir + "/shadow"}) platform::MakeDirectories(folder);
  for (const std::string& program :
       {spaced + "/velloria", beside + "/velloria", beside + "/other", dir + "/shadow/my"}) {
    platform::WriteFileReplacing(program, "#!/bin/sh\n");
    chmod(program.c_str(), 0755);
  }
  // Written without the execute bit, unlike the files above, so that a path to an existing file
  // that cannot be run is seen to give no command.
  platform::WriteFileReplacing(spaced + "/notes", "not a program\n");
  using Argv = std::vector<std::string>;
  // An empty argv means that no program is found, and folder is then not compared. An empty first
  // argument marks a program found on PATH, whose location differs between machines.
  struct Case {
    std::string line;
    Argv argv;
    std::string folder;
  };
  // Unquoted blanks are settled by trying prefixes. In the first line the part before the blank,
  // ending in "/my", is no program, so the search goes on to "/my photos/velloria". Under shadow a
  // program called "my" does exist, so it wins and "photos/velloria" becomes its argument. A bare
  // name leaves the folder empty, and a quote that is never closed runs to the end of the line.
  const Case cases[] = {
      {spaced + "/velloria", {spaced + "/velloria"}, spaced},
      {"  " + spaced + "/velloria -root \"a b\"", {spaced + "/velloria", "-root", "a b"}, spaced},
      {"\"" + spaced + "/velloria\" -x", {spaced + "/velloria", "-x"}, spaced},
      // The shortest prefix that names a program wins, as on Windows.
      {dir + "/shadow/my photos/velloria", {dir + "/shadow/my", "photos/velloria"}, dir + "/shadow"},
      {"velloria -x", {beside + "/velloria", "-x"}, ""},
      {"sh -c true", {"", "-c", "true"}, ""},  // on PATH: the path varies, the rest does not
      {spaced + "/notes", {}, ""},
      {"\"" + spaced + "/velloria", {spaced + "/velloria"}, spaced},
      {"no-such-program-anywhere", {}, ""},
      {"   ", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    platform::ProgramCommand command = platform::ParseProgramCommand(c.line, beside);
    // For the PATH case just the last part of the path is checked. It is then blanked so that the
    // comparison below still covers the other arguments.
    if (!c.argv.empty() && c.argv[0].empty() && !command.argv.empty()) {
      EXPECT_EQ(command.argv[0].substr(command.argv[0].rfind('/')), "/sh");
      command.argv[0].clear();
    }
    EXPECT_EQ(command.argv, c.argv);
    if (!c.argv.empty()) {
      EXPECT_EQ(command.folder, c.folder);
    }
  }
  // A relative path is taken from the current folder, and made absolute for
  // the start in the program's own folder.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(platform::ParseProgramCommand("beside/other", "").argv, Argv{dir + "/beside/other"});
  // A bare name is looked up in the current folder after the one beside us.
  ASSERT_EQ(chdir(beside.c_str()), 0);
  // The folder passed as the one beside the loader holds no "other", so the search has to fall
  // through to the current folder.
  EXPECT_EQ(platform::ParseProgramCommand("other", spaced).argv, Argv{beside + "/other"});
}

TEST(LoaderPicture, BmpFilesOfSeveralDepths) {
  const std::string path = ScratchDir() + "/p.bmp";
  for (const char* type : {"-type TrueColor", "-type Palette"}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(std::system(("/usr/bin/convert -size 3x2 xc:red -fill blue -draw 'point 0,0' " + std::string(type) +
                           " bmp3:" + path)
                              .c_str()),
              0);
    LoaderPicture p;
    ASSERT_TRUE(LoadBmp(path, &p));
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    // Each pixel is three bytes in the order blue, green, red, with the top row first. Index 2 is
    // therefore the red of the first pixel and index 5 the red of the second.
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
  // Each source pixel covers two of the four target columns, so column 1 still shows the left
  // pixel and column 2 the right one. The last check reads row 2, column 3: pixel 4 * 2 + 3 = 11,
  // byte 33, which also shows that rows are packed without padding.
  EXPECT_EQ(out[3 * 1], 1);
  EXPECT_EQ(out[3 * 2], 2);
  EXPECT_EQ(out[3 * (4 * 2 + 3)], 2);
}

// Runs /usr/bin/convert with the arguments; true when it succeeded.
bool Convert(const std::string& arguments) { return std::system(("/usr/bin/convert " + arguments).c_str()) == 0; }

// What convert reads from a bitmap file: red, green, blue bytes from the top row.
std::string ConvertPixels(const std::string& bmp, const std::string& options = "") {
  const std::string out = bmp + ".rgb";
  std::string bytes;
  // If convert or the read fails the result stays empty, which the size check in ExpectPixelsLike
  // then reports.
  if (Convert(bmp + " " + options + " -depth 8 rgb:" + out)) platform::ReadWholeFile(out, &bytes);
  return bytes;
}

// Compares the loaded picture with convert's pixels, each channel within 1.
void ExpectPixelsLike(const LoaderPicture& p, const std::string& rgb) {
  // The loop indexes both buffers by the size of one, so unequal sizes must stop here. The
  // assertion leaves this helper but not the test that called it.
  ASSERT_EQ(rgb.size(), p.pixels.size());
  int worst = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < rgb.size(); i += 3)
    for (int c = 0; c < 3; ++c) {
      // Convert gives red, green, blue and the loader blue, green, red, so channel c is compared
      // with channel 2 - c of the same pixel.
      const int d = std::abs(static_cast<std::uint8_t>(rgb[i + c]) - p.pixels[i + 2 - c]);
      // The comma keeps both assignments under the condition, so the position belongs to the worst
      // difference. In a picture 37 wide, pixel 40 is reported as 3,1.
      if (d > worst) worst = d, at = i / 3;
    }
  EXPECT_LE(worst, 1) << "at pixel " << at % p.width << "," << at / p.width;
}

// Appends the low bytes of v, lowest first, as bitmap headers store numbers: 54 in 4 bytes becomes
// 36 00 00 00 in hexadecimal. At most 4 bytes may be asked for, since a 32-bit value cannot be
// shifted by 32.
void Put(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A bitmap file with a 40-byte header; `palette` holds blue, green, red, 0 entries.
std::string BmpFile(int width, int height, int bits, int compression, const std::string& palette,
                    const std::string& data) {
  std::string s = "BM";
  // The 54 is the 14-byte file header plus the 40-byte picture header. The file size comes first;
  // the second sum is the offset at which the pixel data starts, right after the palette.
  Put(s, static_cast<std::uint32_t>(54 + palette.size() + data.size()), 4);
  Put(s, 0, 4);
  Put(s, static_cast<std::uint32_t>(54 + palette.size()), 4);
  for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) Put(s, v, 4);
  Put(s, 1, 2);
  Put(s, static_cast<std::uint32_t>(bits), 2);
  Put(s, static_cast<std::uint32_t>(compression), 4);
  Put(s, static_cast<std::uint32_t>(data.size()), 4);
  for (int i = 0; i < 4; ++i) Put(s, 0, 4);
  return s + palette + data;
}

TEST(LoaderPicture, BmpKindsReadAsConvertReadsThem) {
  const std::string dir = ScratchDir() + "/bmp-kinds";
  platform::MakeDirectories(dir);
  // Odd sizes, so rows carry padding; a gradient and a patch of colour.
  const std::string source = dir + "/source.png";
  ASSERT_TRUE(Convert("-size 37x23 gradient:red-blue -fill yellow -draw 'rectangle 3,3 10,8' " + source));
  struct Case {
    const char* name;
    std::string options;  // how convert writes it
  };
  // The position in this table names the file: the fourth entry, 5-5-5, becomes kind3.bmp, which
  // the check after the loop reads again. Keep that entry in its place or change the name there
  // too.
  const Case cases[] = {
      {"24 bits", "-type TrueColor bmp3:"},
      {"32 bits with bit fields", "-alpha set -channel A -evaluate set 100% +channel bmp:"},
      {"16 bits 5-6-5", "-type TrueColor -define bmp:subtype=RGB565 bmp:"},
      {"16 bits 5-5-5", "-type TrueColor -define bmp:subtype=RGB555 bmp:"},
      {"8-bit palette", "-colors 200 -type Palette -compress None bmp3:"},
      {"4-bit palette", "-colors 16 -type Palette bmp3:"},
      {"1 bit", "-type Bilevel bmp3:"},
      {"RLE8", "-colors 16 -compress RLE bmp3:"},
      {"OS/2 core header, 24 bits", "-type TrueColor bmp2:"},
      {"OS/2 core header, palette", "-colors 16 -type Palette bmp2:"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bmp = dir + "/kind" + std::to_string(n++) + ".bmp";
    ASSERT_TRUE(Convert(source + " " + c.options + bmp));
    LoaderPicture p;
    ASSERT_TRUE(LoadBmp(bmp, &p));
    EXPECT_EQ(p.width, 37);
    EXPECT_EQ(p.height, 23);
    // The reference is convert's reading of the written file, not of the source picture, so
    // colours lost to a palette or to 5-bit channels do not count as errors.
    ExpectPixelsLike(p, ConvertPixels(bmp));
  }
  // 16 bits without bit fields mean 5-5-5 too.
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(dir + "/kind3.bmp", &bytes));
  // The compression field begins 16 bytes into the picture header, at 14 + 16 = 30. The pixels and
  // their offset stay as they were, so convert's reading of the unchanged file is still the right
  // reference.
  bytes[30] = 0;  // compression: none
  platform::WriteFileReplacing(dir + "/plain16.bmp", bytes);
  LoaderPicture p;
  ASSERT_TRUE(LoadBmp(dir + "/plain16.bmp", &p));
  ExpectPixelsLike(p, ConvertPixels(dir + "/kind3.bmp"));
}

TEST(LoaderPicture, Rle4WithDeltaAndEarlyEnd) {
  // Palette: 0 the background, then red, green, blue.
  std::string palette;
  for (std::uint32_t bgr : {0x0A141Eu, 0x0000FFu, 0x00FF00u, 0xFF0000u}) Put(palette, bgr, 4);
  // Lengths are given because the data contains zero bytes, which would end a plain literal. After
  // the literal run the position is column 3 of the middle row; the delta of 0 across and 1 up
  // keeps that column, so the single pixel 3 lands at the right end of the top row.
  const std::string data = std::string("\x04\x12\x00\x00", 4)     // bottom row: 1 2 1 2
                           + std::string("\x00\x03\x31\x20", 4)   // literal 3 1 2
                           + std::string("\x00\x02\x00\x01", 4)   // one row up, same column
                           + std::string("\x01\x30\x00\x01", 4);  // 3, then the end
  const std::string path = ScratchDir() + "/rle4.bmp";
  platform::WriteFileReplacing(path, BmpFile(4, 3, 4, 2, palette, data));
  LoaderPicture p;
  ASSERT_TRUE(LoadBmp(path, &p));
  ASSERT_EQ(p.width, 4);
  ASSERT_EQ(p.height, 3);
  // Rows run from the top here, while the data above starts at the bottom. Pixels that the data
  // skips, such as the first three of the top row, take palette entry 0.
  const int expected[3][4] = {{0, 0, 0, 3}, {3, 1, 2, 0}, {1, 2, 1, 2}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const std::uint8_t* px = &p.pixels[3 * (static_cast<std::size_t>(y) * 4 + x)];
      // Palette entries take 4 bytes and pixels 3, both with blue first, so the fourth palette
      // byte is left out of the comparison.
      EXPECT_EQ(0, std::memcmp(px, palette.data() + 4 * expected[y][x], 3));
    }
}

TEST(LoaderPicture, LargeBmpIsAveragedDownWhileRead) {
  const std::string dir = ScratchDir() + "/bmp-large";
  platform::MakeDirectories(dir);
  const std::string bmp = dir + "/gradient.bmp";
  ASSERT_TRUE(
      Convert("-size 256x192 gradient:red-blue -fill yellow -draw 'circle 128,96 128,20' -type TrueColor bmp3:" + bmp));
  LoaderPicture p;
  // The limit of 64 shrinks 256 x 192 by 4 in each direction, so each result pixel stands for a 4
  // x 4 block. Convert's -scale averages in the same way, which makes its output comparable.
  ASSERT_TRUE(LoadBmp(bmp, &p, 64));
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 48);
  ExpectPixelsLike(p, ConvertPixels(bmp, "-scale 64x48"));
  // 8000 x 6000 (sparse files of zeros): a few rows of memory, not the picture.
  for (const int compression : {0, 1}) {
    SCOPED_TRACE(compression);
    const std::string path = dir + "/huge" + std::to_string(compression) + ".bmp";
    // Compression 1 is run-length coding with 8 bits per pixel and needs a palette. Its data is
    // left empty, so the loader must accept a picture whose data ends before the first pixel.
    const int bits = compression ? 8 : 24;
    std::string palette;
    if (compression) Put(palette, 0x336699, 4);
    platform::WriteFileReplacing(path, BmpFile(8000, 6000, bits, compression, palette, ""));
    if (!compression) {
      // Extends the file to its full length without writing the pixels. A row is 8000 * 3 = 24000
      // bytes, already a multiple of 4, so no padding has to be added.
      ASSERT_EQ(truncate(path.c_str(), 54 + 8000ll * 3 * 6000), 0);
    }
    const long grown = PeakMemoryGrowthKb([&] {
      LoaderPicture huge;
      return LoadBmp(path, &huge) && huge.width == 1000 && huge.height == 750;
    });
    EXPECT_GE(grown, 0);
    // The unpacked picture would take 144 million bytes, and the 1000 x 750 result takes 2.25
    // million. A limit of 16 MiB leaves room for the result and some rows but fails if the whole
    // picture is held.
    EXPECT_LT(grown, 16 * 1024) << "KiB";
  }
}

}  // namespace
