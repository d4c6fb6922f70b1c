/*
 * Builds on disk the folders of clips that tests run against, and gives the state sequence to
 * compare a recorded run with. Each picture is decoded or painted in an OBitmap, handed to an
 * OClipWriter and saved under clp/, which is made before the first Save. Runs shortens a recorded
 * list so that it can be held against CycleRound, in which no state follows itself.
 */
#include "tests/support/cycle_folder.h"

#include <cstdint>

#include "framework/bitmap.h"
#include "framework/clip_writer.h"
#include "platform/files.h"
#include "tests/support/paths.h"

bool MakeCycleFolder(const std::string& dir) {
  platform::MakeDirectories(dir + "/clp");
  for (const char* name : {"chelsea_cat_451x300", "camera_gray_512"}) {
    OBitmap photo;
    if (!photo.LoadJpeg(AssetPath(std::string("photos/") + name + ".jpg").c_str())) return false;
    OClipWriter writer;
    writer.AddRawImage(photo, false);
    writer.Save(dir + "/clp/" + name + ".clp");
  }
  OBitmap intro;
  intro.Create(380, 200, 0x000000);
  // Starts at row 1, so row 0 keeps the black that Create was given.
  for (int y = 1; y < intro.Height(); ++y)
    for (int x = 0; x < intro.Width(); ++x) {
      std::uint8_t* p = intro.Row(y) + 3 * x;
      // The cast wraps past 255, so column 300 gets 44; y stays below 200 and does not wrap.
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 90;
    }
  OClipWriter introWriter;
  introWriter.AddRawImage(intro, false);
  introWriter.Save(dir + "/intro.clp");
  return platform::WriteFileReplacing(dir + "/velloria.ini", "DrawSpeed=100\r\n");
}

const std::vector<DrawState>& CycleRound() {
  static const std::vector<DrawState> round{DrawState::NextPicture, DrawState::Drawing, DrawState::NextPicture,
                                            DrawState::Erasing,     DrawState::Drawing, DrawState::NextPicture};
  return round;
}

std::vector<DrawState> Runs(const std::vector<DrawState>& states) {
  std::vector<DrawState> out;
  for (DrawState s : states)
    if (out.empty() || out.back() != s) out.push_back(s);
  return out;
}

std::string MakeDataFolder(const std::string& name, int count, int broken) {
  const std::string dir = ScratchDir() + "/" + name;
  platform::MakeDirectories(dir + "/clp");
  for (int i = 0; i < count; ++i) {
    OBitmap picture;
    picture.Create(96, 72, 0xFFFFFF);
    picture.fillColor = 0x202020;
    // Each block sits 5 pixels further right than the last: i = 2 spans 20 to 70. The right edge
    // is within the 96-pixel width up to i = 7 (95).
    ORect box{10 + 5 * i, 10, 60 + 5 * i, 50};
    picture.Fill(&box);
    OClipWriter writer;
    writer.AddRawImage(picture, false);
    writer.Save(dir + "/clp/picture" + std::to_string(i) + ".CLP");
  }
  for (int i = 0; i < broken; ++i)
    platform::WriteFileReplacing(dir + "/clp/broken" + std::to_string(i) + ".clp", "not a clip");
  return dir;
}
