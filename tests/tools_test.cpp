// The command-line tools, run as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "framework/clip.h"
#include "platform/files.h"
#include "tests/support/compare.h"
#include "tests/support/file_bytes.h"
#include "tests/support/paths.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/ppm.h"
#include "tests/support/tiny_file_system.h"
#include "tests/support/user.h"
#include "tests/support/xvfb.h"

namespace {

// Runs one command line with its stdout and stderr sent to out.txt and err.txt in the scratch
// folder, where Output() and Errors() read them back. The next call overwrites both files, so a
// test must look at them before it runs anything else through here. In "cd x && tool" the
// redirections bind to the last command. A shell that did not exit normally gives -1, which
// matches no exit code these tests expect.
int Shell(const std::string& command) {
  const int status = std::system((command + " >" + ScratchDir() + "/out.txt 2>" + ScratchDir() + "/err.txt").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// Text of the latest Shell() call. In "ASSERT_EQ(Shell(...), 0) << Errors()" the message is built
// after the comparison has failed, so it shows that same command's words and not an earlier one's.
std::string Output() {
  std::string s;
  platform::ReadWholeFile(ScratchDir() + "/out.txt", &s);
  return s;
}
std::string Errors() {
  std::string s;
  platform::ReadWholeFile(ScratchDir() + "/err.txt", &s);
  return s;
}

TEST(VelloriaClip, EveryToolAnswersHelp) {
  for (const char* tool : {"velloria-clip", "velloria-sketch", "velloria-intro", "velloria"}) {
    SCOPED_TRACE(tool);
    EXPECT_EQ(Shell(BinPath(tool) + " --help"), 0);
    EXPECT_NE(Output().find("usage"), std::string::npos);
  }
  // An unknown subcommand counts as a bad command line and ends with 2; work that was understood
  // but failed ends with 1 in the tests below.
  EXPECT_EQ(Shell(BinPath("velloria-clip") + " frobnicate"), 2);
}

TEST(Velloria, BadCommandLinesEndWith2BeforeAnyWindow) {
  // No display at all: each is refused while reading the command line.
  for (const char* args : {"-speed 29", "-speed 101", "-contrast 33", "-contrast x", "-pencil blue", "-pencil 12345",
                           "-pencil 12345G", "-speed", "--data", "-frobnicate"}) {
    // The trace puts the arguments into a failure's message; without it the ten cases would look
    // alike. The cases "-speed" and "--data" end the command line, so the value they need is
    // absent.
    SCOPED_TRACE(args);
    EXPECT_EQ(Shell("env -u DISPLAY " + BinPath("velloria") + " " + args), 2);
    // The exit code alone could come from another failure; the closing words tie it to the reading
    // of the command line.
    EXPECT_NE(Errors().find("; see --help\n"), std::string::npos);
  }
}

// Follows one photo through pack and extract, then compares two decodings of it: djpeg's of the
// extracted file and OClip's of the packed clip.
TEST(VelloriaClip, PackedJpegDecodesLikeDjpegOfTheStoredStream) {
  const std::string dir = ScratchDir() + "/pack";
  const std::string clip = dir + ".clp";
  const std::string photo = AssetPath("photos/coffee_600x400.jpg");
  ASSERT_EQ(Shell(BinPath("velloria-clip") + " pack " + clip + " " + photo), 0) << Errors();
  ASSERT_EQ(Shell(BinPath("velloria-clip") + " extract " + clip + " " + dir), 0) << Errors();
  // A photo that needs no scaling is stored byte for byte.
  std::string original, stored;
  platform::ReadWholeFile(photo, &original);
  platform::ReadWholeFile(dir + "/image-0.jpg", &stored);
  EXPECT_TRUE(original == stored);
  // Run without Shell(), which would append its own stdout redirection. The last redirection wins,
  // so djpeg.ppm would be left empty and the picture would land in out.txt.
  ASSERT_EQ(std::system(("djpeg -pnm " + dir + "/image-0.jpg > " + dir + "/djpeg.ppm").c_str()), 0);
  PpmImage expected;
  ASSERT_TRUE(ReadPpm(dir + "/djpeg.ppm", &expected));
  OClip loaded;
  // Loaded through the framework's class and not through the tool, so the clip is also shown to be
  // readable by code other than the command that wrote it.
  ASSERT_TRUE(loaded.Load(clip.c_str()));
  ASSERT_EQ(loaded.frameCount, 1);
  ExpectSamePixels(*loaded.frames[0], expected);
  // This overwrites out.txt, and both checks below read the output of this one info call.
  EXPECT_EQ(Shell(BinPath("velloria-clip") + " info " + clip), 0);
  EXPECT_NE(Output().find("600x400 kind 10"), std::string::npos) << Output();
  EXPECT_NE(Output().find("deciphers, decodes"), std::string::npos) << Output();
}

TEST(VelloriaClip, LargePhotosAreScaledAndPngsAccepted) {
  const std::string clip = ScratchDir() + "/large.clp";
  const std::string png = ScratchDir() + "/small.png";
  ASSERT_EQ(std::system(("/usr/bin/convert -size 40x30 gradient:white-black " + png).c_str()), 0);
  ASSERT_EQ(
      Shell(BinPath("velloria-clip") + " pack " + clip + " " + AssetPath("photos/bridge_1024x750.jpg") + " " + png), 0)
      << Errors();
  OClip loaded;
  ASSERT_TRUE(loaded.Load(clip.c_str()));
  ASSERT_EQ(loaded.frameCount, 2);
  EXPECT_EQ(loaded.frames[0]->Width(), 640);
  // The width is brought to 640 and the height follows with its fraction dropped: 750 * 640 / 1024
  // = 468.75, giving 468. Rounding to nearest would give 469 and fail here.
  EXPECT_EQ(loaded.frames[0]->Height(), 468);
  // Frames keep the order of the arguments, and a picture narrower than the limit is not enlarged:
  // the 40 x 30 PNG stays 40 wide.
  EXPECT_EQ(loaded.frames[1]->Width(), 40);
}

TEST(VelloriaClip, PhotosFolderPacksWhatItCanAndNamesTheRest) {
  // The output folder is two levels deep and is not made by the test, so the tool has to create
  // both levels before it can write cat.clp.
  const std::string in = ScratchDir() + "/photos-in", out = ScratchDir() + "/photos-out/clp";
  platform::MakeDirectories(in);
  ASSERT_EQ(std::system(("cp " + AssetPath("photos/chelsea_cat_451x300.jpg") + " " + in + "/cat.jpg").c_str()), 0);
  // The first bytes are those of a JPEG, so the file passes for one until it is decoded. The
  // capital extension checks that .JPG is picked up like .jpg.
  platform::WriteFileReplacing(in + "/broken.JPG", "\xFF\xD8\xFF garbage");
  // One bad photo turns the exit code to 1 but does not stop the run: cat.jpg is still packed, as
  // the checks below confirm.
  EXPECT_EQ(Shell(BinPath("velloria-clip") + " photos " + in + " " + out), 1);
  EXPECT_NE(Errors().find("broken.JPG"), std::string::npos) << Errors();
  EXPECT_NE(Output().find("cat.jpg -> "), std::string::npos) << Output();
  OClip cat;
  EXPECT_TRUE(cat.Load((out + "/cat.clp").c_str()));
  EXPECT_EQ(cat.width, 451);
}

// The photos below the folder, as the renderer's photo folder finds them:
// subfolders searched, hidden entries passed over; each clip named after the
// photo's path, holding the very bytes that were decoded.
TEST(VelloriaClip, PhotosFolderSearchesSubfoldersAndStoresTheBytesItDecoded) {
  const std::string in = ScratchDir() + "/tree-in", out = ScratchDir() + "/tree-out";
  platform::MakeDirectories(in + "/2024/summer");
  platform::MakeDirectories(in + "/.cache");
  const std::string cat = AssetPath("photos/chelsea_cat_451x300.jpg");
  ASSERT_EQ(
      std::system(("cp " + cat + " " + in + "/2024/summer/cat.jpg && cp " + cat + " " + in +
                   "/.cache/hidden.jpg && cp " + AssetPath("photos/coffee_600x400.jpg") + " " + in + "/coffee.jpg")
                      .c_str()),
      0);
  ASSERT_EQ(Shell(BinPath("velloria-clip") + " photos " + in + " " + out), 0) << Errors();
  // Puts the folder's listing into out.txt, so the Output() below is that of ls and not of the
  // tool. It has to come before the extraction, which adds the folder x to the same place.
  ASSERT_EQ(Shell("ls " + out), 0);
  // Slashes of the path below the folder become underscores and the extension goes:
  // 2024/summer/cat.jpg gives 2024_summer_cat.clp. Comparing the whole listing also catches a clip
  // too many.
  EXPECT_EQ(Output(), "2024_summer_cat.clp\ncoffee.clp\n");
  ASSERT_EQ(Shell(BinPath("velloria-clip") + " extract " + out + "/2024_summer_cat.clp " + out + "/x"), 0) << Errors();
  std::string original, stored;
  platform::ReadWholeFile(cat, &original);
  platform::ReadWholeFile(out + "/x/image-0.jpg", &stored);
  EXPECT_TRUE(original == stored);
  // A left-over x folder would show up in the exact listing above if the same scratch folder were
  // used again.
  std::system(("rm -rf " + in + " " + out).c_str());
}

// A folder that cannot be found, or a photo folder with nothing to show:
// one line on stderr each.
TEST(Velloria, MissingFoldersAreToldOnOneLine) {
  const std::string dir = ScratchDir() + "/told";
  platform::MakeDirectories(dir + "/clp");
  // The cd makes the test's own folder the working directory, and the variable is set for the
  // program alone, not for the test process.
  const std::string run = "cd " + dir + " && VELLORIA_PLATFORM=headless " + BinPath("velloria");
  // An exit value of -1 reaches the parent as 255, because the low eight bits are what is kept.
  EXPECT_EQ(Shell(run + " --data /nonexistent"), 255);
  EXPECT_EQ(Errors(), "velloria: --data /nonexistent: no such folder\n");
  EXPECT_EQ(Shell(run + " -photos " + dir + "/missing"), 255);
  EXPECT_EQ(Errors(), "velloria: photo folder " + dir + "/missing: no such folder\n");
  // This folder exists but was left empty above, so it gets the "no photos" message and not the
  // "no such folder" one. The exact comparison also fails on a second line of output.
  EXPECT_EQ(Shell(run + " -photos " + dir + "/clp"), 255);
  EXPECT_EQ(Errors(), "velloria: photo folder " + dir + "/clp: no photos (JPEG, PNG, HEIC, AVIF or WebP) in it\n");
  std::system(("rm -rf " + dir).c_str());
}

TEST(VelloriaClip, PhotosComeOutUprightAndATruncatedJpegIsAnErrorNamingIt) {
  const std::string in = ScratchDir() + "/turned-in", out = ScratchDir() + "/turned-out";
  platform::MakeDirectories(in);
  // The picture has no symmetry that could hide a wrong turn. It is wider than high, so a missing
  // turn also shows in the sizes: 96 x 64 has to come out as 64 x 96.
  const std::string plain = MakeAsymmetricJpeg(ScratchDir() + "/turned-plain.jpg", 96, 64);
  ASSERT_FALSE(plain.empty());
  std::string bytes, cat;
  platform::ReadWholeFile(plain, &bytes);
  platform::ReadWholeFile(AssetPath("photos/chelsea_cat_451x300.jpg"), &cat);
  // The same JPEG bytes with an orientation tag added; the file behind plain stays untagged and
  // serves as the unturned reference further down.
  platform::WriteFileReplacing(in + "/portrait.jpg", WithExifOrientation(bytes, 6));
  // Half of a real photo: the header is sound and the picture data ends early, which a decoder
  // could pass over with a mere warning. Here it has to count as an error.
  platform::WriteFileReplacing(in + "/truncated.jpg", cat.substr(0, cat.size() / 2));
  EXPECT_EQ(Shell(BinPath("velloria-clip") + " photos " + in + " " + out), 1);
  EXPECT_NE(Errors().find("truncated.jpg: not a decodable JPEG: Premature end of JPEG file"), std::string::npos)
      << Errors();
  EXPECT_FALSE(platform::IsRegularFile(out + "/truncated.clp"));

  // Decodes the untagged file, so the reference pixels are in stored order, and the turn is worked
  // out in the loop below and not by a second decoder.
  ASSERT_EQ(std::system(("djpeg -pnm " + plain + " > " + plain + ".ppm").c_str()), 0);
  PpmImage stored;
  ASSERT_TRUE(ReadPpm(plain + ".ppm", &stored));
  OClip portrait;
  ASSERT_TRUE(portrait.Load((out + "/portrait.clp").c_str()));
  const OBitmap& upright = *portrait.frames[0];
  ASSERT_EQ(upright.Width(), stored.height);
  ASSERT_EQ(upright.Height(), stored.width);
  // Turned a quarter clockwise (and stored again as JPEG): the upright
  // picture's (x, y) is the stored (y, height - 1 - x).
  long long difference = 0;
  for (int y = 0; y < upright.Height(); ++y)
    for (int x = 0; x < upright.Width(); ++x) {
      // With the 96 x 64 picture, upright (0, 0) reads row 63, column 0, the stored bottom left
      // corner, and upright (63, 0) reads row 0, column 0, the stored top left one. Rows are
      // stored.width pixels long, hence the multiplication by that and not by the upright width.
      const int want =
          static_cast<int>(stored.pixels[static_cast<std::size_t>(stored.height - 1 - x) * stored.width + y]);
      const int got = upright.PixelAt(x, y);
      // Adds up the distance of the three 8-bit channels one by one; subtracting the packed values
      // whole would let one channel's difference spill into the next.
      for (int shift : {0, 8, 16}) difference += std::abs(((got >> shift) & 0xFF) - ((want >> shift) & 0xFF));
    }
  // The mean per channel has to stay below 3 of 255, which leaves room for the loss of the second
  // JPEG encoding. For 64 x 96 pixels that is 18432 samples and a total below 55296.
  EXPECT_LT(difference / (3.0 * upright.Width() * upright.Height()), 3.0);
}

TEST(VelloriaClip, ManifestMakesSequencesAndMasks) {
  const std::string dir = ScratchDir() + "/manifest";
  platform::MakeDirectories(dir);
  ASSERT_EQ(std::system(("/usr/bin/convert -size 4x2 xc:'rgba(255,0,0,0.5)' " + dir + "/half.png").c_str()), 0);
  ASSERT_EQ(std::system(("/usr/bin/convert -size 3x3 xc:blue " + dir + "/blue.png").c_str()), 0);
  // Images are numbered from 0 in the order of their lines: half.png is 0, blue.png is 1. Of a
  // frame's numbers the second is offsetY, the third the image, the fourth colorKey, the fifth
  // command and the seventh commandArg2. Numbers at the end may be left out, as the second frame
  // does.
  platform::WriteFileReplacing(dir + "/skin.txt",
                               "# a button\n"
                               "image raw half.png mask\n"
                               "image jpeg blue.png\n"
                               "sequence\n"
                               "frame 1 2 0 -1 1\n"
                               "frame 0 0 1 0x0000FF\n"
                               "sequence\n"
                               "frame 5 6 1 -2 3 0 -1\n");
  ASSERT_EQ(Shell(BinPath("velloria-clip") + " manifest " + dir + "/skin.txt " + dir + "/skin.clp"), 0) << Errors();
  OClip clip;
  ASSERT_TRUE(clip.Load((dir + "/skin.clp").c_str()));
  ASSERT_EQ(clip.subClipCount, 2);
  OClip* first = clip.subClips[0];
  ASSERT_EQ(first->frameCount, 2);
  EXPECT_EQ(first->frames[0]->offsetY, 2);
  EXPECT_EQ(first->frames[0]->command, 1);
  ASSERT_NE(first->frames[0]->image->mask, nullptr);
  // An alpha of 0.5 is 127.5 of 255, which may be stored as 127 or 128 depending on the rounding,
  // hence the tolerance of 1.
  EXPECT_NEAR(first->frames[0]->image->mask[0], 127, 1);
  EXPECT_EQ(first->frames[1]->colorKey, 0x0000FF);
  EXPECT_EQ(clip.subClips[1]->frames[0]->commandArg2, -1);
  // Compares pointers, not pixels: frames that name the same image share one object, even across
  // sequences.
  EXPECT_EQ(clip.subClips[1]->frames[0]->image, first->frames[1]->image);

  // No image line comes before the frame, so index 3 refers to nothing. The message has to carry
  // the number of the frame's line, 2.
  platform::WriteFileReplacing(dir + "/bad.txt", "sequence\nframe 0 0 3\n");
  EXPECT_EQ(Shell(BinPath("velloria-clip") + " manifest " + dir + "/bad.txt " + dir + "/bad.clp"), 1);
  EXPECT_NE(Errors().find("bad.txt:2"), std::string::npos) << Errors();
}

TEST(VelloriaSketch, FixedSeedGivesTheSamePictureAndFrames) {
  const std::string a = ScratchDir() + "/sketch-a.png", b = ScratchDir() + "/sketch-b.png";
  const std::string frames = ScratchDir() + "/frames";
  // Both runs share these options, so whatever differs between them comes from the extra options
  // each gets below.
  const std::string args = " --seed 7 --size 320x240 --contrast 24 --speed 100 ";
  const std::string photo = AssetPath("photos/chelsea_cat_451x300.jpg");
  ASSERT_EQ(Shell(BinPath("velloria-sketch") + args + "--stats " + photo + " " + a), 0) << Errors();
  EXPECT_NE(Output().find("lines recorded: "), std::string::npos);
  // The second run also writes frames and uses the eraser, yet its final picture has to match the
  // first byte for byte. An option that drew extra random numbers for the picture's lines would
  // break this.
  ASSERT_EQ(Shell(BinPath("velloria-sketch") + args + "--frames " + frames + " --every 50 --eraser " + photo + " " + b),
            0)
      << Errors();
  std::string first, second, frame;
  platform::ReadWholeFile(a, &first);
  platform::ReadWholeFile(b, &second);
  // Guards the comparison that follows: two empty strings would be equal as well.
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == second);
  EXPECT_TRUE(platform::ReadWholeFile(frames + "/frame-00001.png", &frame));
  // Two kinds of failure: a contrast that is refused is a bad command line and gives 2, a photo
  // that cannot be opened gives 1.
  EXPECT_EQ(Shell(BinPath("velloria-sketch") + " --contrast 99 " + photo + " " + a), 2);
  EXPECT_EQ(Shell(BinPath("velloria-sketch") + " /nonexistent.jpg " + a), 1);
}

// A tool's output is never rewritten in place: where no temporary file can
// be made beside it, the old file stays whole and the message names the
// reason. First a full table of files (a rewrite there could be cut short)...
TEST(VelloriaSketch, AnOutputOnAFullFileSystemStaysWhole) {
  const std::string folder = ScratchDir() + "/sketch-full-table";
  TinyFileSystem disk(folder, 8);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
  const std::string sketch = BinPath("velloria-sketch") + " --size 64x48 " +
                             AssetPath("photos/chelsea_cat_451x300.jpg") + " " + folder + "/out.png";
  // Has to come before the table is filled: it makes the old file whose survival is tested. The
  // later run uses another seed, so a rewrite can show up as changed bytes.
  ASSERT_EQ(Shell(sketch + " --seed 1"), 0) << Errors();
  std::string before, after;
  ASSERT_TRUE(platform::ReadWholeFile(folder + "/out.png", &before));
  ASSERT_GE(disk.FillTable(), 0);
  EXPECT_EQ(Shell(sketch + " --seed 2"), 1);
  // The full text is compared, including the system's reason, so a failure at some later stage of
  // writing would not pass for this one.
  EXPECT_EQ(Errors(), "velloria-sketch: cannot write " + folder +
                          "/out.png: cannot make a temporary file beside it: No space left on device\n");
  ASSERT_TRUE(platform::ReadWholeFile(folder + "/out.png", &after));
  EXPECT_TRUE(after == before);
}

// ... then a folder the user may not write to, even with the file writable.
TEST(VelloriaSketch, AnOutputInALockedFolderStaysWhole) {
  const std::string folder = UserScratchDir();
  ASSERT_FALSE(folder.empty());
  const std::string out = folder + "/out.png", said = folder + "/said.txt";
  // The redirection stands in the middle of the command; the shell allows that, and the --seed
  // added later still reaches the tool. The first run creates said.txt while the folder can be
  // written to, so the second needs no new entry in the locked folder. Appending keeps the words
  // of both runs.
  const std::string sketch = BinPath("velloria-sketch") + " --size 64x48 " +
                             AssetPath("photos/chelsea_cat_451x300.jpg") + " " + out + " 2>>" + said;
  // Runs as an ordinary user because root is not held back by permission bits. Each step that
  // fails has its own number, spelled out in the message below, and -1 is left for the case where
  // the user could not be switched.
  const int result = RunAsUser([&] {
    std::string before, after;
    if (std::system((sketch + " --seed 1").c_str()) != 0 || !platform::ReadWholeFile(out, &before)) return 1;
    // Takes away the right to add or rename entries in the folder but leaves the mode of out.png
    // as it was, so rewriting the file in place would still be possible.
    if (chmod(folder.c_str(), 0555) != 0) return 2;
    const int status = std::system((sketch + " --seed 2").c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) return 3;
    return platform::ReadWholeFile(out, &after) && after == before ? 0 : 4;
  });
  if (result == -1) GTEST_SKIP() << "cannot run as an ordinary user (no 'nobody' account, or no right to switch)";
  EXPECT_EQ(result, 0) << "1 first sketch failed, 2 cannot lock the folder, 3 not exit 1, 4 the file changed";
  std::string message;
  platform::ReadWholeFile(said, &message);
  // Both runs appended to this file, so the exact match also shows that the first, successful run
  // said nothing on stderr.
  EXPECT_EQ(message,
            "velloria-sketch: cannot write " + out + ": cannot make a temporary file beside it: Permission denied\n");
  EXPECT_EQ(std::system(("rm -rf " + folder).c_str()), 0);
}

// A 16-colour icon (the Windows loader's): 16 tones at most, counted by ImageMagick.
TEST(VelloriaSketch, IconWithTonesKeepsThatManyColours) {
  const std::string icon = ScratchDir() + "/icon-16.png";
  const std::string photo = AssetPath("photos/camera_gray_512.jpg");
  ASSERT_EQ(
      Shell(BinPath("velloria-sketch") + " --icon 32 --tones 16 --pencil graphite --seed 1 " + photo + " " + icon), 0)
      << Errors();
  // Asks for width, height and the number of distinct colours, which the sscanf below takes apart;
  // fewer than three numbers means identify itself failed.
  const std::string colours = CaptureOutput("/usr/bin/identify -format '%w %h %k' " + icon);
  int width = 0, height = 0, count = 0;
  ASSERT_EQ(std::sscanf(colours.c_str(), "%d %d %d", &width, &height, &count), 3) << colours;
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  EXPECT_LE(count, 16);
  // The upper bound alone would also be met by a blank icon with a single colour.
  EXPECT_GE(count, 8) << "the sketch lost its tones";
  // One tone is refused as a bad command line, with 2, and not as a failed drawing.
  EXPECT_EQ(Shell(BinPath("velloria-sketch") + " --icon 32 --tones 1 " + photo + " " + icon), 2);
  std::remove(icon.c_str());
}

TEST(VelloriaClip, PhotosSharingANameEachGetTheirOwnClip) {
  const std::string in = ScratchDir() + "/same-name", out = ScratchDir() + "/same-name-clp";
  platform::MakeDirectories(in);
  const std::string photo = AssetPath("photos/chelsea_cat_451x300.jpg");
  // Three names that differ in the extension alone, two of them just in its case, so the file
  // system has to tell upper from lower case or the second copy would replace the first.
  ASSERT_EQ(std::system(("cp " + photo + " " + in + "/holiday.jpg && cp " + AssetPath("photos/coffee_600x400.jpg") +
                         " " + in + "/holiday.JPG && /usr/bin/convert -size 40x30 xc:gray " + in +
                         "/holiday.png && cp " + photo + " " + in + "/cat.jpg")
                            .c_str()),
            0);
  ASSERT_EQ(Shell(BinPath("velloria-clip") + " photos " + in + " " + out), 0) << Errors();
  const struct {
    const char* clip;
    // Three sources of different widths make the clips tell which photo they hold. The clashing
    // names keep their extension, as in holiday.jpg.clp; cat.jpg clashes with nothing and becomes
    // plain cat.clp.
    int width;
  } expected[] = {{"holiday.jpg.clp", 451}, {"holiday.JPG.clp", 600}, {"holiday.png.clp", 40}, {"cat.clp", 451}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.clip);
    OClip clip;
    ASSERT_TRUE(clip.Load((out + "/" + e.clip).c_str()));
    EXPECT_EQ(clip.width, e.width);
  }
}

// Each failure: the exit code, the file (or option) the message names, and
// no output left behind.
TEST(VelloriaClip, FailuresAreToldAndLeaveNoOutput) {
  const std::string dir = ScratchDir() + "/failures";
  platform::MakeDirectories(dir);
  const std::string clip = BinPath("velloria-clip"), sketch = BinPath("velloria-sketch");
  const std::string photo = AssetPath("photos/chelsea_cat_451x300.jpg");
  ASSERT_EQ(Shell(clip + " pack " + dir + "/good.clp " + photo), 0) << Errors();
  std::string noise;
  // Repeatable noise: the same bytes in each run, with values from 0 to 250, starting 13, 151. The
  // largest product, 4095 * 7919, stays well within an int.
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  platform::WriteFileReplacing(dir + "/noise.clp", noise);
  std::string jpeg;
  ASSERT_TRUE(platform::ReadWholeFile(photo, &jpeg));
  platform::WriteFileReplacing(dir + "/truncated.jpg", jpeg.substr(0, jpeg.size() / 2));
  for (const char* name : {"letters", "key", "extra", "option"}) {
    static const std::map<std::string, std::string> frames = {{"letters", "frame 0 0 0 zz"},
                                                              {"key", "frame 0 0 0 -1 abc"},
                                                              {"extra", "frame 0 0 0 -1 0 0 0 9"},
                                                              {"option", ""}};
    const std::string image = std::string(name) == "option" ? "image raw one.png masked" : "image raw one.png";
    platform::WriteFileReplacing(dir + "/" + name + ".txt",
                                 "# one image\n" + image + "\nsequence\n" + frames.at(name) + "\n");
  }
  // The image the manifests name has to exist before the cases run; otherwise they could fail for
  // want of it and not for the fault under test.
  ASSERT_EQ(std::system(("/usr/bin/convert -size 2x2 xc:red " + dir + "/one.png").c_str()), 0);
  // Outputs that exist but are not regular files. Opening a FIFO for writing waits until a reader
  // comes, and renaming a finished file over it would destroy it, so the tools have to refuse it.
  mkfifo((dir + "/fifo.clp").c_str(), 0644);
  mkfifo((dir + "/fifo.png").c_str(), 0644);
  // Put in front of a command, this sets the variable for that command alone; good.clp was packed
  // without it.
  const std::string wrongKey = "VELLORIA_CLIP_KEY=notmykey ";
  // The truncated.clp case packs a good photo before the bad one: a failure on the second must not
  // leave a clip holding just the first. Bad options give 2, the other failures 1.
  const struct {
    std::string command;
    int exitCode;
    std::string named;    // in the message on stderr
    std::string notMade;  // no such file afterwards ("" for none)
  } cases[] = {
      {wrongKey + clip + " extract " + dir + "/good.clp " + dir + "/wrong-key", 1, "good.clp: image 0",
       dir + "/wrong-key/image-0.png"},
      {wrongKey + clip + " info " + dir + "/good.clp", 1, "good.clp: image 0", ""},
      {clip + " info " + dir + "/noise.clp", 1, "noise.clp", ""},
      {clip + " extract " + dir + "/noise.clp " + dir + "/noise", 1, "noise.clp", dir + "/noise/image-0.png"},
      {clip + " manifest " + dir + "/letters.txt " + dir + "/letters.clp", 1, "letters.txt:4", dir + "/letters.clp"},
      {clip + " manifest " + dir + "/key.txt " + dir + "/key.clp", 1, "key.txt:4", dir + "/key.clp"},
      {clip + " manifest " + dir + "/extra.txt " + dir + "/extra.clp", 1, "extra.txt:4", dir + "/extra.clp"},
      {clip + " manifest " + dir + "/option.txt " + dir + "/option.clp", 1, "option.txt:2", dir + "/option.clp"},
      {clip + " pack " + dir + "/fifo.clp " + photo, 1, "fifo.clp", ""},
      {clip + " pack " + dir + "/truncated.clp " + photo + " " + dir + "/truncated.jpg", 1, "truncated.jpg",
       dir + "/truncated.clp"},
      {sketch + " --seed 1 --size 32x32 " + photo + " " + dir + "/fifo.png", 1, "fifo.png", ""},
      {sketch + " --seed abc " + photo + " " + dir + "/seed.png", 2, "--seed", dir + "/seed.png"},
      {sketch + " --size 20x20junk " + photo + " " + dir + "/size.png", 2, "--size", dir + "/size.png"},
      {sketch + " --pencil -12345 " + photo + " " + dir + "/pencil.png", 2, "--pencil", dir + "/pencil.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(Shell(c.command), c.exitCode) << Errors();
    EXPECT_NE(Errors().find(c.named), std::string::npos) << Errors();
    if (c.named == "noise.clp") {
      EXPECT_EQ(Output().find("sequence(s)"), std::string::npos) << "no header read from noise: " << Output();
    }
    struct stat st;
    if (!c.notMade.empty()) {
      // stat has to fail. A file in a folder that was not created counts as absent too, so the
      // extract cases pass whether or not the tool made the folder.
      EXPECT_NE(stat(c.notMade.c_str(), &st), 0) << c.notMade;
    }
  }
  struct stat st;
  for (const char* fifo : {"/fifo.clp", "/fifo.png"}) {
    // The mode is looked at after stat has succeeded, since st holds nothing usable otherwise. A
    // FIFO replaced by a regular file fails here even if the exit code was right.
    EXPECT_TRUE(stat((dir + fifo).c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << fifo;
  }
}

// The mean difference of two pictures' greys, each scaled to 45 x 30
// (ImageMagick): how closely the tones of one follow the other's.
double ToneDistance(const std::string& a, const std::string& b) {
  // The reduced pictures are written beside the originals. A conversion or reading that fails
  // gives 255, far above the 6.0 the formats are allowed, so it cannot pass for a close match.
  const std::string pa = a + ".tones.pgm", pb = b + ".tones.pgm";
  // The "!" makes ImageMagick ignore the picture's proportions, so both come out at 45 x 30, or
  // 1350 pixels, and can be compared one by one. At that size single pencil lines blur into tones.
  for (const auto& [from, to] : {std::pair{a, pa}, std::pair{b, pb}})
    if (std::system(("/usr/bin/convert '" + from + "' -colorspace gray -resize 45x30! '" + to + "'").c_str()) != 0)
      return 255;
  PpmImage ia, ib;
  // Equal sizes are needed before the loop below, which uses one index for both pictures.
  if (!ReadPpm(pa, &ia) || !ReadPpm(pb, &ib) || ia.pixels.size() != ib.pixels.size()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < ia.pixels.size(); ++i) sum += ChannelDistance(ia.pixels[i], ib.pixels[i]);
  return sum / static_cast<double>(ia.pixels.size());
}

// HEIC, AVIF and WebP copies of a photo: sketched with the tones of the
// JPEG's sketch (and far from another photo's), packed by `photos` at the
// photo's size.
TEST(PhotoFormatsInTheTools, EachFormatIsSketchedAndPackedAsTheJpegIs) {
  const std::string dir = ScratchDir() + "/formats-tools", in = dir + "/in", out = dir + "/clp";
  platform::MakeDirectories(in);
  const std::string cat = AssetPath("photos/chelsea_cat_451x300.jpg");
  // Seed and pencil are the same for each sketch, so the differences measured come from the
  // photos.
  const std::string sketch = BinPath("velloria-sketch") + " --seed 3 --pencil graphite ";
  ASSERT_EQ(Shell(sketch + cat + " " + dir + "/jpeg.png"), 0) << Errors();
  // The size is forced to the cat's 451 x 300, so the two sketches differ in content and not in
  // shape.
  ASSERT_EQ(Shell(sketch + AssetPath("photos/rocket_640x427.jpg") + " --size 451x300 " + dir + "/other.png"), 0)
      << Errors();
  // The yardstick for "far": how much the sketches of two different photos differ under the same
  // measure.
  const double unrelated = ToneDistance(dir + "/jpeg.png", dir + "/other.png");
  for (const char* format : {"heic", "avif", "webp"}) {
    SCOPED_TRACE(format);
    // The format is part of the name as well as the extension. Three files called cat would clash,
    // and their clips would keep the extension, so cat-heic.clp could not be looked up as it is
    // below.
    const std::string photo = in + "/cat-" + format + "." + format;
    ASSERT_TRUE(ConvertPhoto(cat, photo));
    const std::string png = dir + "/" + format + ".png";
    ASSERT_EQ(Shell(sketch + photo + " " + png), 0) << Errors();
    const double distance = ToneDistance(dir + "/jpeg.png", png);
    EXPECT_LT(distance, 6.0);
    // The fixed limit of 6 would mean little if unrelated photos came close to it too, so the
    // distance also has to be under a third of theirs: 5 passes only if unrelated is above 15.
    EXPECT_LT(distance * 3, unrelated);
  }
  ASSERT_EQ(Shell(BinPath("velloria-clip") + " photos " + in + " " + out), 0) << Errors();
  for (const char* format : {"heic", "avif", "webp"}) {
    SCOPED_TRACE(format);
    OClip clip;
    ASSERT_TRUE(clip.Load((out + "/cat-" + format + ".clp").c_str()));
    EXPECT_EQ(clip.width, 451);
    EXPECT_EQ(clip.height, 300);
  }
}

// `check` reads every photo below a folder as the renderer does: one line
// for each that cannot be drawn, a summary, and 1; 0 for a good folder. A
// photo is known by its content, whatever its name says.
TEST(VelloriaClip, CheckNamesEveryPhotoThatCannotBeDrawn) {
  const std::string dir = ScratchDir() + "/check", good = dir + "/good", mixed = dir + "/mixed";
  platform::MakeDirectories(good + "/sub");
  const std::string cat = AssetPath("photos/chelsea_cat_451x300.jpg");
  ASSERT_TRUE(ConvertPhoto(cat, good + "/cat.heic"));
  ASSERT_TRUE(ConvertPhoto(cat, good + "/sub/cat.avif"));
  ASSERT_TRUE(ConvertPhoto(cat, good + "/cat.webp"));
  // Kept outside the good folder, so it is not counted there; its copy named .jpg below is the
  // fifth photo, a WebP under a JPEG's name.
  ASSERT_TRUE(ConvertPhoto(cat, dir + "/webp.webp"));
  ASSERT_EQ(
      std::system(
          ("cp " + cat + " " + good + "/cat.JPG && cp " + dir + "/webp.webp " + good + "/webp-named.jpg").c_str()),
      0);
  const std::string check = BinPath("velloria-clip") + " check ";
  EXPECT_EQ(Shell(check + good), 0) << Output();
  EXPECT_EQ(Output(), "all 5 photos can be drawn\n");

  // The target must not exist yet: cp -r would otherwise put the good folder inside it and upset
  // both the paths and the count. The five good photos and the four bad files added below make the
  // 9 of the summary.
  ASSERT_EQ(std::system(("cp -r " + good + " " + mixed).c_str()), 0);
  const std::string heic = FileBytes(good + "/cat.heic"), jpeg = FileBytes(cat);
  platform::WriteFileReplacing(mixed + "/sub/truncated.heic", heic.substr(0, heic.size() / 2));
  platform::WriteFileReplacing(mixed + "/truncated.jpg", jpeg.substr(0, jpeg.size() / 2));
  platform::WriteFileReplacing(mixed + "/empty.webp", "");
  platform::WriteFileReplacing(mixed + "/notes.avif", "shopping list\n");
  EXPECT_EQ(Shell(check + mixed), 1);
  // Each line begins so (the HEIF library words the rest), in the order of the paths.
  const std::vector<std::string> expected = {
      mixed + "/empty.webp: an empty file\n",
      mixed + "/notes.avif: not a photo file (JPEG, PNG, HEIC, AVIF or WebP)\n",
      mixed + "/sub/truncated.heic: not a decodable HEIC: ",
      mixed + "/truncated.jpg: not a decodable JPEG: Premature end of JPEG file\n",
      "4 of 9 photos cannot be drawn\n",
  };
  // Position in the output where the next expected line has to begin. It moves from line to line,
  // so a missing, extra or misplaced line fails the comparison.
  std::size_t at = 0;
  const std::string output = Output();
  for (const std::string& line : expected) {
    ASSERT_EQ(output.compare(at, line.size(), line), 0) << "expected " << line << "in\n" << output;
    // Skips to the start of the next line, passing over the part of the HEIC message that is not
    // compared. Without a newline, npos + 1 wraps to 0, and the checks that follow fail.
    at = output.find('\n', at) + 1;
  }
  // Nothing may follow the summary.
  EXPECT_EQ(at, output.size()) << output;
  EXPECT_EQ(Shell(check + dir + "/missing"), 1);
  // check reports on stdout, even for a missing folder, whereas photos names its failures on
  // stderr.
  EXPECT_EQ(Output(), dir + "/missing: no such folder\n");
}

}  // namespace
