/*
 * Checks how clip files are loaded and how loaded or hand-built clips play. The loading tests
 * assemble a file as a byte string, from OClipWriter or from Header and PutInt, store it with
 * WriteClip and inspect the OClip after Load. The playing tests build frames in memory, attach
 * commands with SetFrameCommand and step time with Animate. Damaged input has two outcomes here:
 * Load refuses the file, or it succeeds and leaves the image white or without pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/cipher.h"
#include "framework/clip.h"
#include "framework/clip_writer.h"
#include "platform/files.h"
#include "tests/support/hostile_clips.h"
#include "tests/support/memory.h"
#include "tests/support/paths.h"

namespace {

OBitmap* Solid(int w, int h, int color) {
  auto* b = new OBitmap;  // NOLINT(cppcoreguidelines-owning-memory): the caller owns it
  b->Create(w, h, color);
  return b;
}

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns a string. Writing the same name again replaces the earlier file.
std::string WriteClip(const std::string& name, const std::string& bytes) {
  const std::string path = ScratchDir() + "/" + name;
  EXPECT_TRUE(platform::WriteFileReplacing(path, bytes));
  return path;
}

// Appends the low byte first. The cast to unsigned makes the shift well defined for negative
// values: -4 becomes FC FF FF FF.
void PutInt(std::string& s, int v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
}

// Builds 28 bytes: 12 of magic, then the image count, the sequence count and two zero integers.
std::string Header(int images, int sequences) {
  std::string s("rendaxil clp", 12);
  PutInt(s, images);
  PutInt(s, sequences);
  PutInt(s, 0);
  PutInt(s, 0);
  return s;
}

TEST(Clip, ImagesWithoutSequencesBecomeKeyedFrames) {
  OClipWriter w;
  std::unique_ptr<OBitmap> a(Solid(4, 3, 0x102030)), b(Solid(7, 2, 0x405060)), c(Solid(2, 9, 0x708090));
  w.AddRawImage(*a, false);
  w.AddRawImage(*b, false);
  w.AddRawImage(*c, false);
  OClip clip;
  ASSERT_TRUE(clip.Load(WriteClip("three.clp", w.Bytes()).c_str()));
  ASSERT_EQ(clip.frameCount, 3);
  // Width and height are separate maxima: 7 comes from the second image and 9 from the third, so
  // no single image is 7 by 9.
  EXPECT_EQ(clip.width, 7);
  EXPECT_EQ(clip.height, 9);
  EXPECT_EQ(clip.frames[0]->colorKey, 0x102030);
  EXPECT_EQ(clip.frames[2]->colorKey, 0x708090);
  EXPECT_EQ(clip.frames[1]->PixelAt(6, 1), 0x405060);
  EXPECT_EQ(clip.shownFrames[0], clip.frames[0]);
}

TEST(Clip, TwoSequencesMakeSubClipsAndSharedImages) {
  OClipWriter w;
  std::unique_ptr<OBitmap> a(Solid(4, 3, 0x111111)), b(Solid(5, 5, 0x222222));
  w.AddRawImage(*a, false);
  w.AddRawImage(*b, false);
  // The fields are offset x, offset y, image index, colour key, command and its two arguments.
  OClipFrameRecord f0{1, 2, 0, 0x111111, 0, 0, 0};
  OClipFrameRecord f1{3, 4, 1, 0x1000000, 3, 0, -1};  // a key above 0xFFFFFF: the top-left pixel
  OClipFrameRecord f2{5, 6, 0, -5, 1, 0, 0};          // the same image again, keyed on nothing
  w.AddSequence({f0, f1});
  w.AddSequence({f2});
  OClip clip;
  ASSERT_TRUE(clip.Load(WriteClip("two.clp", w.Bytes()).c_str()));
  EXPECT_TRUE(clip.frames.empty());
  ASSERT_EQ(clip.subClipCount, 2);
  // With sequences in the file the frames belong to the sub-clips, and the parent has no frame
  // count until SelectFrame picks one of them.
  EXPECT_EQ(clip.frameCount, 0);
  // The width is that of the widest image. Offsets do not add to it: frame 1 of the first sequence
  // is 5 wide at x 3 and would reach 8.
  EXPECT_EQ(clip.width, 5);
  OClip* s0 = clip.subClips[0];
  OClip* s1 = clip.subClips[1];
  EXPECT_EQ(s0->parent, &clip);
  EXPECT_EQ(s0->frames[1]->colorKey, 0x222222);
  EXPECT_EQ(s0->frames[1]->command, 3);
  EXPECT_EQ(s0->frames[1]->commandArg2, -1);
  // Image 0 in two frames: one pixel store, two placements.
  EXPECT_EQ(s0->frames[0]->image, s1->frames[0]->image);
  EXPECT_EQ(s1->frames[0]->offsetX, 5);
  EXPECT_EQ(s0->frames[0]->offsetX, 1);
  EXPECT_EQ(s1->frames[0]->colorKey, -5);
  // Before any selection the parent shows the last sequence's first frame.
  EXPECT_EQ(clip.shownFrames[0], s1->frames[0]);
  // The arguments are the frame, then the sub-clip. The parent takes over the chosen sub-clip's
  // frame count, here 2.
  clip.SelectFrame(1, 0);
  EXPECT_EQ(clip.frameCount, 2);
  EXPECT_EQ(clip.currentFrame, 1);
  EXPECT_EQ(clip.shownFrames[0], s0->frames[1]);
}

TEST(Clip, LoadFailures) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  // A raw image is width, height and a zero format, followed by three bytes per pixel; this one is
  // a single pixel.
  std::string rawImage;
  PutInt(rawImage, 1);
  PutInt(rawImage, 1);
  PutInt(rawImage, 0);
  rawImage += std::string("\x01\x02\x03", 3);
  std::string oneFrame = rawImage;
  // A sequence begins with its number of frames, so the single record of seven integers must
  // follow.
  PutInt(oneFrame, 1);
  std::string badIndex = oneFrame;
  for (int v : {0, 0, 1, -1, 0, 0, 0}) PutInt(badIndex, v);  // image index 1 of 1
  std::string goodIndex = oneFrame;
  for (int v : {0, 0, 0, -1, 0, 0, 0}) PutInt(goodIndex, v);
  // These dimensions ask for 30,000,000,000 bytes of pixels, more than a 32-bit size can express,
  // and the file holds none of them.
  std::string hugeRaw;
  PutInt(hugeRaw, 100000);
  PutInt(hugeRaw, 100000);
  PutInt(hugeRaw, 0);
  std::string negative;
  PutInt(negative, -4);
  PutInt(negative, 4);
  PutInt(negative, 0);
  // Format 10 adds two more integers after the format: the plain length and the stored length of
  // the enciphered payload. 60000 by 60000 is 3,600,000,000 pixels, announced for an 8-byte
  // payload.
  std::string hugeJpeg;
  PutInt(hugeJpeg, 60000);
  PutInt(hugeJpeg, 60000);
  PutInt(hugeJpeg, 10);
  PutInt(hugeJpeg, 8);
  PutInt(hugeJpeg, 8);
  const Case cases[] = {
      {"bad magic", "rendaxil CLP" + std::string(16, '\0'), false},
      {"short header", Header(0, 0).substr(0, 20), false},
      {"1001 images fail before any is read", Header(1001, 0), false},
      {"1000 images announced, none stored: short read", Header(1000, 0), false},
      {"zero images", Header(0, 0), true},
      {"frame index equal to the image count", Header(1, 1) + badIndex, false},
      {"frame index in range", Header(1, 1) + goodIndex, true},
      {"frame record cut short", Header(1, 1) + goodIndex.substr(0, goodIndex.size() - 3), false},
      {"raw payload larger than the file", Header(1, 0) + hugeRaw, false},
      {"negative width", Header(1, 0) + negative, false},
      {"JPEG of an impossible recorded size", Header(1, 0) + hugeJpeg + std::string(8, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OClip clip;
    EXPECT_EQ(clip.Load(WriteClip("case.clp", c.bytes).c_str()), c.ok);
  }
  OClip missing;
  EXPECT_FALSE(missing.Load("/nonexistent.clp"));
  EXPECT_EQ(missing.frameCount, 0);
}

TEST(Clip, HostileFilesCostLittleAndShowNothing) {
  const std::string dir = ScratchDir() + "/hostile";
  platform::MakeDirectories(dir);
  for (const HostileClip& c : MakeHostileClips(dir)) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".clp";
    // The callback's verdict comes back through the number: a false result shows as a negative
    // growth, so both checks below are needed. The clip is created and destroyed inside the
    // measured call.
    const long grown = PeakMemoryGrowthKb([&] {
      OClip clip;
      const bool loaded = clip.Load(path.c_str());
      const OBitmap* first = clip.FirstImage();
      // Accepted or not, nothing of these is worth showing.
      return loaded == c.loads && !(first && first->HasPixels());
    });
    EXPECT_GE(grown, 0) << "wrong result, or the load did not finish";
    EXPECT_LT(grown, 16 * 1024) << "KiB";
  }
}

TEST(Clip, FailedPayloadIsWhiteOnlyAtASizeItsPayloadCouldHold) {
  for (const int side : {8, 1000}) {
    SCOPED_TRACE(side);
    std::string bytes = Header(1, 0);
    // Both files load; the budget decides only whether a white image is made. 8 by 8 is 64 pixels
    // and fits in 16384, while 1000 by 1000 is 1,000,000 and leaves the frame without pixels.
    for (int v : {side, side, 10, 999, 16}) PutInt(bytes, v);  // 16 bytes: up to 16384 pixels
    bytes += std::string(16, '\x55');
    OClip clip;
    ASSERT_TRUE(clip.Load(WriteClip("white-budget.clp", bytes).c_str()));
    ASSERT_EQ(clip.frameCount, 1);
    EXPECT_EQ(clip.frames[0]->HasPixels(), side == 8);
  }
}

TEST(Clip, ThousandImagesAreAccepted) {
  // This is the highest accepted count; LoadFailures checks that 1001 is refused.
  std::string bytes = Header(1000, 0);
  for (int i = 0; i < 1000; ++i) {
    PutInt(bytes, 1);
    PutInt(bytes, 1);
    PutInt(bytes, 0);
    bytes += std::string("\x05\x06\x07", 3);
  }
  OClip clip;
  ASSERT_TRUE(clip.Load(WriteClip("thousand.clp", bytes).c_str()));
  EXPECT_EQ(clip.frameCount, 1000);
}

TEST(Clip, MaskStoredTopRowFirstMasksTheTopRow) {
  std::string bytes = Header(1, 0);
  PutInt(bytes, 2);
  PutInt(bytes, 2);
  // Format 4 carries a mask after the pixels, one byte for each: 0xFF lets the target show through
  // and 0 draws the pixel.
  PutInt(bytes, 4);
  bytes += std::string(12, '\0');               // black pixels
  bytes += std::string("\xFF\xFF\x00\x00", 4);  // top row transparent
  OClip clip;
  ASSERT_TRUE(clip.Load(WriteClip("mask.clp", bytes).c_str()));
  OBitmap target;
  target.Create(2, 2, 0xFFFFFF);
  target.Draw(clip.frames[0], 0, 0);
  EXPECT_EQ(target.PixelAt(0, 0), 0xFFFFFF);
  // The image is black all over, so a black pixel here also shows that the bottom row was not lost
  // to a colour key.
  EXPECT_EQ(target.PixelAt(1, 1), 0x000000);
}

TEST(Clip, PayloadThatDoesNotDecipherStaysWhite) {
  std::string bytes = Header(1, 0);
  // 6 by 4 is 24 pixels, well within the budget of a 16-byte payload, so the failed image is white
  // and keeps its recorded size.
  PutInt(bytes, 6);
  PutInt(bytes, 4);
  PutInt(bytes, 10);
  PutInt(bytes, 999);  // announced plain length that the payload cannot give
  PutInt(bytes, 16);
  bytes += std::string(16, '\x55');
  OClip clip;
  ASSERT_TRUE(clip.Load(WriteClip("white.clp", bytes).c_str()));
  ASSERT_EQ(clip.frameCount, 1);
  EXPECT_EQ(clip.frames[0]->Width(), 6);
  EXPECT_EQ(clip.frames[0]->PixelAt(5, 3), 0xFFFFFF);
}

TEST(Clip, CountByteClaimingMoreThanThePayloadHoldsIsNotDecoded) {
  // A 16-byte payload whose last block says 127 bytes: 8 + 127 = 135, more
  // than was deciphered. Announced as 135, it must not be read past its end.
  std::uint8_t plain[16] = {0xFF, 0xD8, 0xFF};
  plain[15] = 127;
  std::uint8_t raw[16];
  // Encipher the two blocks exactly as they are: the count byte stays 127.
  DesKeySchedule schedule;
  DesSetKey(ClipKey(), &schedule);
  std::uint8_t previous[8] = {};
  for (int b = 0; b < 2; ++b) {
    std::uint8_t block[8];
    for (int i = 0; i < 8; ++i) block[i] = plain[8 * b + i] ^ previous[i];
    DesBlock(schedule, block, raw + 8 * b, false);
    std::memcpy(previous, raw + 8 * b, 8);
  }
  std::uint8_t out[26];
  // DecryptPayload reports the length the count byte claims, not what it wrote into these 26
  // bytes. A caller must compare the result with the payload size before reading that far.
  ASSERT_EQ(DecryptPayload(raw, 16, out, 26), 135);
  std::string bytes = Header(1, 0);
  PutInt(bytes, 4);
  PutInt(bytes, 4);
  PutInt(bytes, 10);
  // The announced length equals the deciphered one, so comparing those two alone would let the
  // payload through to the decoder.
  PutInt(bytes, 135);
  PutInt(bytes, 16);
  bytes.append(reinterpret_cast<const char*>(raw), 16);
  OClip clip;
  ASSERT_TRUE(clip.Load(WriteClip("count.clp", bytes).c_str()));
  EXPECT_EQ(clip.frames[0]->Width(), 4);
  EXPECT_EQ(clip.frames[0]->PixelAt(3, 3), 0xFFFFFF);
}

class NotifyClip : public OClip {
 public:
  // Packs both arguments into one number, so a notification with 7 and 8 is recorded as 708.
  void OnNotify(int a, int b) override { notes.push_back(a * 100 + b); }
  void OnExpire() override { expired++; }
  std::vector<int> notes;
  int expired = 0;
};

TEST(Clip, AnimateRunsOneFrameCommandPerPeriod) {
  NotifyClip clip;
  for (int i = 0; i < 4; ++i) clip.AddFrame(Solid(1, 1, i));
  // The arguments are the command, its two arguments, the frame and the sub-clip, where -1 means
  // the clip itself.
  clip.SetFrameCommand(5, 7, 8, 1, -1);   // frame 1: notify, then next
  clip.SetFrameCommand(3, 0, 0, 2, -1);   // frame 2: jump to 0
  clip.SetFrameCommand(2, 0, 0, 99, -1);  // out of range: the last frame, 3: end
  // A period lasts 100 here. One call moves at most one frame and drops the surplus: 250 goes from
  // frame 0 to 1 and leaves the timer at 0, not 150.
  clip.Animate(250);
  EXPECT_EQ(clip.currentFrame, 1);
  EXPECT_EQ(clip.frameTimer, 0);
  clip.Animate(50);
  EXPECT_EQ(clip.currentFrame, 1);
  // The two steps of 50 add up to one period, and only then does frame 1 run its command.
  clip.Animate(50);
  EXPECT_EQ(clip.currentFrame, 2);
  EXPECT_EQ(clip.notes, std::vector<int>{708});
  clip.Animate(100);
  EXPECT_EQ(clip.currentFrame, 0);
  clip.SelectFrame(3, -1);
  // The command that ends the clip sets the lifetime to 0 and calls OnExpire once.
  clip.Animate(100);
  EXPECT_EQ(clip.lifetime, 0);
  EXPECT_EQ(clip.expired, 1);
}

TEST(Clip, JumpCommandsOnSubClips) {
  OClip clip;
  OClip* a = clip.AddSubClip();
  OClip* b = clip.AddSubClip();
  for (int i = 0; i < 3; ++i) a->AddFrame(Solid(1, 1, i));
  for (int i = 0; i < 2; ++i) b->AddFrame(Solid(1, 1, 10 + i));
  // Time is stepped on the parent, which runs the commands of the selected sub-clip, so one must
  // be selected first.
  clip.SelectFrame(0, 0);
  // Command 3 with a2 = -1 jumps within the sub-clip.
  a->SetFrameCommand(3, 2, -1, 0, -1);
  clip.Animate(100);
  EXPECT_EQ(clip.currentSubClip, 0);
  EXPECT_EQ(a->currentFrame, 2);
  // Command 3 with a sequence jumps the parent to that sequence.
  a->SetFrameCommand(3, 1, 1, 2, -1);
  clip.Animate(100);
  EXPECT_EQ(clip.currentSubClip, 1);
  EXPECT_EQ(clip.currentFrame, 1);
  // Command 4 needs a2 = 1000 to stay within the sub-clip; it stops either way.
  b->SetFrameCommand(4, 0, 1000, 1, -1);
  clip.Animate(100);
  EXPECT_EQ(clip.currentSubClip, 1);
  EXPECT_EQ(b->currentFrame, 0);
  EXPECT_TRUE(b->stopped);
  EXPECT_TRUE(clip.stopped);
}

TEST(Clip, AssignSharesPixelsAndKeepsCommands) {
  OClip source;
  source.AddFrame(Solid(3, 3, 0xABCDEF));
  source.SetFrameCommand(1, 2, 3, 0, -1);
  OClip copy(&source);
  ASSERT_EQ(copy.frameCount, 1);
  // The two frames are separate objects pointing at one image, so a copy costs no second pixel
  // store.
  EXPECT_EQ(copy.frames[0]->image, source.frames[0]->image);
  EXPECT_EQ(copy.frames[0]->commandArg2, 3);
  EXPECT_EQ(copy.width, 3);
}

}  // namespace
