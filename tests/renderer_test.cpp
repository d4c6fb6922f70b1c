// The renderer's start-up, settings, playlist and sketch cycle on the
// headless backend with a driven clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "framework/clip_writer.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "renderer/main_window.h"
#include "renderer/pencil_colors.h"
#include "renderer/playlist.h"
#include "renderer/random.h"
#include "tests/support/compare.h"
#include "tests/support/paths.h"

namespace {

using platform::HeadlessDisplay;

// A folder with clp/ holding `count` small pictures (dark shapes on white)
// and `broken` files that are not clips.
std::string MakeDataFolder(const std::string& name, int count, int broken = 0) {
  const std::string dir = ScratchDir() + "/" + name;
  platform::MakeDirectories(dir + "/clp");
  for (int i = 0; i < count; ++i) {
    OBitmap picture;
    picture.Create(96, 72, 0xFFFFFF);
    picture.fillColor = 0x202020;
    ORect box{10 + 5 * i, 10, 60 + 5 * i, 50};
    picture.Fill(&box);
    OClipWriter writer;
    writer.AddRawImage(picture, false);
    writer.Save(dir + "/clp/picture" + std::to_string(i) + ".CLP");
  }
  for (int i = 0; i < broken; ++i) platform::WriteFileReplacing(dir + "/clp/broken" + std::to_string(i) + ".clp", "not a clip");
  return dir;
}

class CycleRecorder : public ORendererWindow {
 public:
  explicit CycleRecorder(OPlaylist* playlist) : ORendererWindow(playlist) {}
  void OnTick(int elapsed) override {
    entry.push_back(drawState);
    if (quitOnState1Entry && drawState == 1) {
      // Waiting before the preparation starts: taken after its first level.
      PostQuit(9);
      quitOnState1Entry = false;
    }
    ORendererWindow::OnTick(elapsed);
    if (drawState == 2 && entry.back() != 2) colors.push_back(pencilColor);
    if (drawState == 0 && entry.back() == -1) colors.push_back(pencilColor);  // the first picture
    if (quitAfterTicks && static_cast<int>(entry.size()) >= quitAfterTicks) PostQuit(42);
  }
  std::vector<int> entry;
  std::vector<int> colors;
  int quitAfterTicks = 0;
  bool quitOnState1Entry = false;
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = UseFreshHeadlessDisplay(320, 240);
    getcwd(previous, sizeof previous);
  }
  void TearDown() override { chdir(previous); }
  void EnterFolder(const std::string& dir) { ASSERT_EQ(chdir(dir.c_str()), 0); }

  // The renderer started in a data folder of `good` pictures and `broken` files.
  struct Session {
    explicit Session(const std::string& dir) : playlist(dir + "/clp"), window(&playlist) {}
    OPlaylist playlist;
    CycleRecorder window;
  };
  std::unique_ptr<Session> Start(const std::string& name, int good, int broken = 0) {
    const std::string dir = MakeDataFolder(name, good, broken);
    EnterFolder(dir);
    auto session = std::make_unique<Session>(dir);
    EXPECT_TRUE(session->window.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    session->window.SetTickInterval(1);
    return session;
  }
  HeadlessDisplay* display = nullptr;
  char previous[4096] = {};
};

// Collapses runs of one state: 1 1 -1 -1 0 0 becomes 1 -1 0.
std::vector<int> Runs(const std::vector<int>& states) {
  std::vector<int> out;
  for (int s : states)
    if (out.empty() || out.back() != s) out.push_back(s);
  return out;
}

TEST_F(RendererTest, StartUpCoversTheScreenWithTheIntroOnPaper) {
  const std::string dir = MakeDataFolder("startup", 1);
  OBitmap intro;
  intro.Create(40, 20, 0x112233);
  OClipWriter writer;
  writer.AddRawImage(intro, false);
  writer.Save(dir + "/intro.clp");
  EnterFolder(dir);
  OPlaylist playlist(dir + "/clp");
  CycleRecorder w(&playlist);
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  EXPECT_EQ(w.width, 320);
  EXPECT_EQ(w.height, 240);
  EXPECT_FALSE(display->CursorVisible(w.window));
  EXPECT_EQ(w.drawState, 1);
  EXPECT_TRUE(w.firstPicture);
  // The intro's corner colour is its key: a plain one-colour intro leaves paper.
  EXPECT_EQ(display->Pixel(w.window, 0, 0), 0xE4D5C2u);
  w.quitAfterTicks = 1;
  w.Run();
  EXPECT_TRUE(display->CursorVisible(w.window));
  EXPECT_EQ(w.sketch, nullptr);
}

TEST_F(RendererTest, CycleRunsFirstWithoutEraserThenErasesEachPicture) {
  auto session = Start("cycle", 2);
  CycleRecorder& w = session->window;
  display->SetClockStepPerPeek(40);  // time passes while a picture is prepared
  w.quitAfterTicks = 4000;
  EXPECT_EQ(w.Run(), 42);
  const std::vector<int> runs = Runs(w.entry);
  ASSERT_GE(runs.size(), 9u);
  // Nested ticks during preparation see -1 and do nothing.
  EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + 9), (std::vector<int>{1, -1, 0, 1, -1, 2, 0, 1, -1}));
}

TEST_F(RendererTest, NestedTickDuringPreparationChangesNothingOnScreen) {
  const std::string dir = MakeDataFolder("nested", 1);
  EnterFolder(dir);
  OPlaylist playlist(dir + "/clp");
  struct Probe : CycleRecorder {
    using CycleRecorder::CycleRecorder;
    void OnTick(int elapsed) override {
      const int presentsBefore = display->PresentCount(window);
      const int state = drawState;
      CycleRecorder::OnTick(elapsed);
      if (state == -1) {
        nested++;
        if (display->PresentCount(window) != presentsBefore || drawState != -1) changed++;
      }
    }
    HeadlessDisplay* display = nullptr;
    int nested = 0, changed = 0;
  } w(&playlist);
  w.display = display;
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  w.SetTickInterval(1);
  display->SetClockStepPerPeek(60);
  w.quitAfterTicks = 30;
  w.Run();
  EXPECT_GT(w.nested, 5);
  EXPECT_EQ(w.changed, 0);
}

TEST_F(RendererTest, QuitWaitingAtTheEndOfALevelStopsThePreparation) {
  auto session = Start("quit", 1);
  CycleRecorder& w = session->window;
  w.quitOnState1Entry = true;
  // The program still ends, through the quit that the preparation re-posts.
  EXPECT_EQ(w.Run(), 0);
  EXPECT_EQ(w.drawState, -1);
  EXPECT_EQ(w.picture, nullptr);
  EXPECT_EQ(w.entry.size(), 1u);
}

TEST_F(RendererTest, RandomPencilTakesOneColourOfTheTablePerPicture) {
  const std::string dir = MakeDataFolder("colours", 3);
  platform::WriteFileReplacing(dir + "/velloria.ini", "PencilType=2\r\nDrawSpeed=100\r\n");
  EnterFolder(dir);
  OPlaylist playlist(dir + "/clp");
  CycleRecorder w(&playlist);
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  w.SetTickInterval(1);
  display->SetClockStepPerPeek(40);
  w.quitAfterTicks = 3000;
  w.Run();
  ASSERT_GE(w.colors.size(), 3u);
  for (int c : w.colors)
    EXPECT_NE(std::find(std::begin(kPencilColors), std::end(kPencilColors), c), std::end(kPencilColors)) << std::hex << c;
}

TEST_F(RendererTest, SettingsDefaultsAndRanges) {
  struct Case {
    const char* text;  // nullptr: no file
    int speed, contrast, type, color;
  };
  const Case cases[] = {
      {nullptr, 30, 24, 2, 0},
      {"Contrast=26\r\n", 30, 26, 2, 0},
      {"DrawSpeed=25\r\n", 70, 24, 2, 0},
      {"DrawSpeed=101\r\nContrast=40\r\n", 70, 28, 2, 0},
      {"PencilType=5\r\nPencilColor=255\r\n", 30, 24, 2, 0},
      {"PencilType=1\r\nPencilColor=16777216\r\n", 30, 24, 1, 0},
      {"PencilType=1\r\nPencilColor=255\r\n", 30, 24, 1, 255},
      {"PencilType=0\r\nPencilColor=255\r\n", 30, 24, 0, 0},
      {"PencilType=1\r\nPencilColor=0xFF00\r\n", 30, 24, 1, 0xFF00},
      {"DrawSpeed=\"80\"\r\n", 70, 24, 2, 0},
      {"PencilType=1\r\nPencilColor=-3\r\n", 30, 24, 1, 0},
  };
  const std::string path = ScratchDir() + "/settings.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    std::remove(path.c_str());
    if (c.text) platform::WriteFileReplacing(path, c.text);
    drawSpeed = 30;
    contrast = 24;
    OPlaylist playlist;
    ORendererWindow w(&playlist);
    w.pencilColor = 0;
    w.ReadSettings(path.c_str());
    EXPECT_EQ(drawSpeed, c.speed);
    EXPECT_EQ(contrast, c.contrast);
    EXPECT_EQ(w.pencilType, c.type);
    EXPECT_EQ(w.pencilColor, c.color);
  }
}

TEST_F(RendererTest, EmptyFolderEndsWithCode255) { EXPECT_EQ(Start("empty", 0)->window.Run(), 255); }

TEST_F(RendererTest, UnreadablePicturesAreSkippedAndAFolderOfThemEnds255) {
  auto mixed = Start("mixed", 1, 2);
  display->SetClockStepPerPeek(40);
  mixed->window.quitAfterTicks = 600;
  EXPECT_EQ(mixed->window.Run(), 42);  // still drawing the good one
  EXPECT_FALSE(mixed->window.colors.empty());
  EXPECT_EQ(Start("allbad", 0, 3)->window.Run(), 255);
}

TEST_F(RendererTest, KeyClickAndCharacterEndTheProgramButMovementDoesNot) {
  const std::string dir = MakeDataFolder("input", 1);
  EnterFolder(dir);
  struct Case {
    platform::EventKind kind;
    bool ends;
  };
  const Case cases[] = {{platform::EventKind::MouseMove, false}, {platform::EventKind::LeftDown, true},
                        {platform::EventKind::RightUp, true},    {platform::EventKind::KeyDown, true},
                        {platform::EventKind::Char, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    SetUp();
    OPlaylist playlist(dir + "/clp");
    CycleRecorder w(&playlist);
    ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    w.SetTickInterval(1);
    display->InjectAt(1250, platform::Event{c.kind, w.window, 5, 5, 0x41, 'a'});
    w.quitAfterTicks = 40;
    EXPECT_EQ(w.Run(), c.ends ? 0 : 42);
  }
}

TEST(Playlist, EveryPictureOncePerCycleThenARescan) {
  const std::string dir = MakeDataFolder("playlist", 3);
  OPlaylist playlist(dir + "/clp");
  RandomSeed(5);
  for (int cycle = 0; cycle < 3; ++cycle) {
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
      std::string path;
      ASSERT_TRUE(playlist.NextPicture(&path, nullptr));
      EXPECT_EQ(path.rfind(dir + "/clp/", 0), 0u);
      seen.insert(path);
    }
    EXPECT_EQ(seen.size(), 3u);  // upper-case .CLP counts as a clip too
    EXPECT_TRUE(playlist.playlist.empty());
  }
  OPlaylist single(MakeDataFolder("single", 1) + "/clp");
  std::string a, b;
  ASSERT_TRUE(single.NextPicture(&a, nullptr));
  ASSERT_TRUE(single.NextPicture(&b, nullptr));
  EXPECT_EQ(a, b);
  OPlaylist none(ScratchDir() + "/no-such-folder");
  EXPECT_FALSE(none.NextPicture(&a, nullptr));
}

}  // namespace
