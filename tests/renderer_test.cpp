// The renderer's start-up, settings, playlist and sketch cycle on the
// headless backend with a driven clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/clip_writer.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "renderer/main_window.h"
#include "renderer/pencil_colors.h"
#include "renderer/picture_feed.h"
#include "renderer/photo_folder.h"
#include "renderer/picture_file.h"
#include "renderer/playlist.h"
#include "renderer/random.h"
#include "renderer/sketch_levels.h"
#include "tests/support/compare.h"
#include "tests/support/cycle_folder.h"
#include "tests/support/paths.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/ppm.h"

namespace {

using platform::HeadlessDisplay;

// The next picture as the renderer takes it: from the feed, waiting on its
// reader while it works (at most 30 s).
OPictureFeed::Result TakeNextPicture(OPictureFeed& feed, OReadPicture* read) {
  // The clock is looked at only after a call to Next, so the feed is asked at least once. When the
  // time is up the last result, Waiting, is returned, and the callers' assertions fail on it
  // instead of the test hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const OPictureFeed::Result result = feed.Next(read);
    if (result != OPictureFeed::Result::Waiting || std::chrono::steady_clock::now() > deadline) return result;
    feed.Wait(100);
  }
}

// A window that notes the state at the start of each tick and ends the run at a chosen point.
// OnTick can be re-entered: while the base class prepares a picture it runs further ticks, and
// these come through this override too, so entry and the tick limit count nested ticks as well.
class CycleRecorder : public ORendererWindow {
 public:
  explicit CycleRecorder(OPlaylist* playlist) : ORendererWindow(playlist) {}
  void OnTick(int elapsed) override {
    // Kept in a local because nested ticks push their own states: once the base call returns,
    // entry.back() may belong to a nested tick, while before still tells what this one started in.
    const DrawState before = drawState;
    entry.push_back(drawState);
    if (quitOnState1Entry && drawState == DrawState::NextPicture) {
      // Waiting before the preparation starts: taken after its first level.
      PostQuit(9);
      // Cleared so that the quit is posted once, on the first tick that takes a picture.
      quitOnState1Entry = false;
    }
    ORendererWindow::OnTick(elapsed);
    // Only a tick that began in NextPicture takes a picture. If it ends there too, nothing was
    // prepared and it counts as skipped; any other state afterwards counts as prepared and runs
    // the hook.
    if (before == DrawState::NextPicture) {
      ++starts;
      if (drawState == DrawState::NextPicture)
        ++skipped;
      else if (afterPrepared)
        afterPrepared();
      if (quitAfterStarts && starts >= quitAfterStarts) PostQuit(42);
    }
    // With the eraser, a picture's colour is noted on the tick that enters Erasing. The later
    // change from Erasing to Drawing meets neither this condition nor the next, so one picture
    // gives one colour.
    if (drawState == DrawState::Erasing && entry.back() != DrawState::Erasing) colors.push_back(pencilColor);
    // The first picture goes straight from preparation to Drawing. The last entry is Preparing
    // only if a nested tick ran meanwhile, so a test that wants this colour must let the clock
    // move during the preparation.
    if (drawState == DrawState::Drawing && entry.back() == DrawState::Preparing)
      colors.push_back(pencilColor);  // the first picture
    // Code 42 marks an end asked for by the recorder, which the tests tell apart from 255 for no
    // usable picture and 0 for user input.
    if (quitAfterTicks && static_cast<int>(entry.size()) >= quitAfterTicks) PostQuit(42);
  }
  // The state each tick found on entry, nested ticks included, in the order they began.
  std::vector<DrawState> entry;
  std::vector<int> colors;
  // Zero means no limit, here and in quitAfterStarts.
  int quitAfterTicks = 0;
  bool quitOnState1Entry = false;
  // Pictures taken from the playlist, and those skipped as unreadable.
  int starts = 0, skipped = 0;
  int quitAfterStarts = 0;
  // Runs inside OnTick right after the picture was taken and before the next tick, so a test can
  // still read the window's sketch there or post a quit.
  std::function<void()> afterPrepared;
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
    // Declared before the window, which is given a pointer to it: the playlist is built first and
    // destroyed last.
    OPlaylist playlist;
    CycleRecorder window;
  };
  // The session lives on the heap because its window points at the playlist beside it, and moving
  // the pair would leave that pointer behind. The caller keeps the result for as long as it uses
  // the window.
  std::unique_ptr<Session> Start(const std::string& name, int good, int broken = 0) {
    const std::string dir = MakeDataFolder(name, good, broken);
    EnterFolder(dir);
    auto session = std::make_unique<Session>(dir);
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(session->window.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    session->window.SetTickInterval(1);
    return session;
  }
  HeadlessDisplay* display = nullptr;
  char previous[4096] = {};
};

TEST_F(RendererTest, StartUpCoversTheScreenWithTheIntroOnPaper) {
  const std::string dir = MakeDataFolder("startup", 1);
  OBitmap intro;
  // One colour throughout, so the corner pixel that serves as the key matches the whole picture
  // and nothing of it may show over the paper.
  intro.Create(40, 20, 0x112233);
  OClipWriter writer;
  writer.AddRawImage(intro, false);
  writer.Save(dir + "/intro.clp");
  EnterFolder(dir);
  OPlaylist playlist(dir + "/clp");
  CycleRecorder w(&playlist);
  // The size asked for is 800x600, but the window must take the display's 320x240, as the next
  // lines check.
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  EXPECT_EQ(w.width, 320);
  EXPECT_EQ(w.height, 240);
  EXPECT_FALSE(display->CursorVisible(w.window));
  EXPECT_EQ(w.drawState, DrawState::NextPicture);
  EXPECT_TRUE(w.firstPicture);
  // The intro's corner colour is its key: a plain one-colour intro leaves paper.
  EXPECT_EQ(display->Pixel(w.window, 0, 0), 0xE4D5C2u);
  w.quitAfterTicks = 1;
  w.Run();
  // The window object still exists here, so it is Run that must show the cursor again and let go
  // of the sketch before it returns.
  EXPECT_TRUE(display->CursorVisible(w.window));
  EXPECT_EQ(w.sketch, nullptr);
}

TEST_F(RendererTest, CycleRunsFirstWithoutEraserThenErasesEachPicture) {
  auto session = Start("cycle", 2);
  CycleRecorder& w = session->window;
  // Each look for events moves the clock by 40 against a tick interval of 1, so ticks come due
  // inside the preparation. Without them no entry would read Preparing and the expected list below
  // could not match.
  display->SetClockStepPerPeek(40);  // time passes while a picture is prepared
  w.quitAfterTicks = 4000;
  EXPECT_EQ(w.Run(), 42);
  const std::vector<DrawState> runs = Runs(w.entry);
  // Must stop the test when it fails: the comparison below takes nine elements from the front of
  // the list.
  ASSERT_GE(runs.size(), 9u);
  // Nested ticks during preparation see Preparing and do nothing.
  using S = DrawState;
  // Repeats of a state are folded into one. The first picture goes from Preparing to Drawing, the
  // second passes through Erasing between them, and the last two entries are the start of the
  // third.
  EXPECT_EQ(std::vector<S>(runs.begin(), runs.begin() + 9),
            (std::vector<S>{S::NextPicture, S::Preparing, S::Drawing, S::NextPicture, S::Preparing, S::Erasing,
                            S::Drawing, S::NextPicture, S::Preparing}));
}

TEST_F(RendererTest, NestedTickDuringPreparationChangesNothingOnScreen) {
  const std::string dir = MakeDataFolder("nested", 1);
  EnterFolder(dir);
  OPlaylist playlist(dir + "/clp");
  // Wraps each tick once more. A tick that starts in Preparing is a nested one, and it is compared
  // with the number of presents and the state from just before it.
  struct Probe : CycleRecorder {
    using CycleRecorder::CycleRecorder;
    void OnTick(int elapsed) override {
      const int presentsBefore = display->PresentCount(window);
      const DrawState state = drawState;
      CycleRecorder::OnTick(elapsed);
      if (state == DrawState::Preparing) {
        nested++;
        if (display->PresentCount(window) != presentsBefore || drawState != DrawState::Preparing) changed++;
      }
    }
    // The probe needs its own pointer: a local struct has no access to the fixture's member of the
    // same name.
    HeadlessDisplay* display = nullptr;
    int nested = 0, changed = 0;
  } w(&playlist);
  w.display = display;
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  w.SetTickInterval(1);
  display->SetClockStepPerPeek(60);
  // Nested ticks count towards this limit too, so 30 ticks are enough to see more than five of
  // them.
  w.quitAfterTicks = 30;
  w.Run();
  // Guards the next check, which would also hold if no nested tick had run at all.
  EXPECT_GT(w.nested, 5);
  EXPECT_EQ(w.changed, 0);
}

// The cycle drawn twice in step, painting and presenting only what changed
// and painting and presenting everything: after every tick both windows show
// the same pixels. Intro, a first picture, the eraser, the fade, the second
// picture and the start of the next: two photos narrower than the screen, so
// the intro stays beside the first sketch and the fade reaches past it.
TEST_F(RendererTest, PresentingWhatChangedShowsWhatFullRepaintsShow) {
  display = UseFreshHeadlessDisplay(400, 240);
  const std::string dir = ScratchDir() + "/changed";
  ASSERT_TRUE(MakeCycleFolder(dir));
  EnterFolder(dir);

  // Each window draws from its own copy of the random generator.
  struct Run {
    explicit Run(const std::string& folder) : playlist(folder), window(&playlist) {}
    OPlaylist playlist;
    ORendererWindow window;
    std::uint32_t random = 0;
    std::uint64_t drawingPixels = 0;  // presented while the sketch is drawn
  };
  // Both windows run over the same folder on one display; apart from the incremental flag they are
  // set up alike, so a difference in pixels can come only from what was repainted.
  Run full(dir + "/clp"), changed(dir + "/clp");
  full.window.incremental = false;
  for (Run* run : {&full, &changed}) {
    run->window.fixedSeed = 1000;  // the same pictures and pencils in both
    ASSERT_TRUE(run->window.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    // The generator's state is one global, so what it holds after this window's creation is put
    // aside before the other window is created.
    run->random = randomState;
  }
  platform::Event pending;
  // Events left from opening the windows are thrown away. From here the ticks are direct calls to
  // OnTick, not the work of Run.
  while (display->PeekEvent(&pending)) {
  }
  const int width = full.window.width, height = full.window.height;
  ASSERT_EQ(width, 400);
  ASSERT_EQ(height, 240);

  std::vector<DrawState> states;
  // Goes on until the states seen, with repeats folded, make one full round. The limit turns a
  // cycle that sticks in one state into a failure rather than an endless loop.
  for (int tick = 0; Runs(states) != CycleRound(); ++tick) {
    ASSERT_LT(tick, 20000) << "the cycle did not come round";
    const DrawState state = full.window.drawState;
    states.push_back(state);
    for (Run* run : {&full, &changed}) {
      // Put in before the tick and taken out after it, so each window sees an unbroken sequence of
      // its own. Sharing one would give the second window the numbers that follow the first one's,
      // and the pencils would part.
      randomState = run->random;
      const std::uint64_t before = display->PresentedPixels(run->window.window);
      run->window.OnTick(100);
      // Uses the state from before the tick, so the tick that finishes the drawing is still
      // counted, in both windows alike. The sum for the changed parts must come to less than a
      // quarter of the full one.
      if (state == DrawState::Drawing) run->drawingPixels += display->PresentedPixels(run->window.window) - before;
      run->random = randomState;
    }
    // Checked before the pixels, since windows in different states would differ for reasons that
    // have nothing to do with repainting.
    ASSERT_EQ(changed.window.drawState, full.window.drawState) << "tick " << tick;
    const std::uint32_t* a = display->Framebuffer(full.window.window);
    const std::uint32_t* b = display->Framebuffer(changed.window.window);
    // The pixels lie row by row, so at a width of 400 index 1234 is reported as (34, 3): 1234 %
    // 400 is 34 and 1234 / 400 is 3.
    for (int i = 0; i < width * height; ++i)
      if (a[i] != b[i])
        FAIL() << "tick " << tick << " in state " << static_cast<int>(state) << ": first differing pixel (" << i % width
               << ", " << i / width << "): " << std::hex << b[i] << " where a full repaint shows " << a[i];
  }
  // While the sketch is drawn, the strokes of a tick cover a small part of it.
  EXPECT_LT(changed.drawingPixels * 4, full.drawingPixels);
}

TEST_F(RendererTest, QuitWaitingAtTheEndOfALevelStopsThePreparation) {
  auto session = Start("quit", 1);
  CycleRecorder& w = session->window;
  w.quitOnState1Entry = true;
  // The program still ends, through the quit that the preparation re-posts
  // with its code.
  EXPECT_EQ(w.Run(), 9);
  // The state stays where the preparation was broken off and no picture is taken over. The single
  // entry shows that neither a nested nor a later tick ran after the quit was noticed.
  EXPECT_EQ(w.drawState, DrawState::Preparing);
  EXPECT_EQ(w.picture, nullptr);
  EXPECT_EQ(w.entry.size(), 1u);
}

TEST_F(RendererTest, RandomPencilTakesOneColourOfTheTablePerPicture) {
  const std::string dir = MakeDataFolder("colours", 3);
  // Type 2 draws the pencil from the colour table. The file goes into the folder entered next,
  // before Create, because the window picks up its settings from there when it starts.
  platform::WriteFileReplacing(dir + "/velloria.ini", "PencilType=2\r\nDrawSpeed=100\r\n");
  EnterFolder(dir);
  OPlaylist playlist(dir + "/clp");
  CycleRecorder w(&playlist);
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  w.SetTickInterval(1);
  display->SetClockStepPerPeek(40);
  w.quitAfterTicks = 3000;
  w.Run();
  // Without this, a run that recorded no colour would pass the loop below.
  ASSERT_GE(w.colors.size(), 3u);
  for (int c : w.colors)
    EXPECT_NE(std::find(std::begin(kPencilColors), std::end(kPencilColors), c), std::end(kPencilColors))
        << std::hex << c;
}

TEST_F(RendererTest, SettingsDefaultsAndRanges) {
  struct Case {
    const char* text;  // nullptr: no file
    int speed, contrast, type, color;
  };
  // A missing value and a bad one differ: with no DrawSpeed the speed is 30, but 25, 101 or a
  // quoted 80 give 70. Contrast likewise stays 24 when missing and becomes 28 for 40. A type of 5
  // falls back to 2. The colour counts only with type 1 and up to 0xFFFFFF: 16777216 is one more
  // than that and gives 0, as -3 does, while hexadecimal is read.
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
    // The path is shared by all cases, so the file of the case before must go, or the case without
    // a file would read it.
    std::remove(path.c_str());
    if (c.text) platform::WriteFileReplacing(path, c.text);
    // Speed and contrast are globals, not members of the window, and would carry over from one
    // case to the next.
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

TEST_F(RendererTest, CommandLineSettingsWinOverTheFile) {
  const std::string path = ScratchDir() + "/overridden.ini";
  platform::WriteFileReplacing(path, "DrawSpeed=50\r\nContrast=30\r\nPencilType=1\r\nPencilColor=255\r\n");
  struct Case {
    OSettingsOverrides overrides;
    int speed, contrast, type, color;
  };
  // The fields are speed, contrast, type and colour, with -1 for one that is not given. The colour
  // has no such mark and goes with the type: in the second case the type is -1, so its colour 0 is
  // ignored and the file's 255 stays. With type 0 or 2 the file's colour gives way to 0.
  const Case cases[] = {
      {{}, 50, 30, 1, 255},
      {{90, 24, -1, 0}, 90, 24, 1, 255},
      {{-1, -1, 0, 0}, 50, 30, 0, 0},
      {{-1, -1, 2, 0}, 50, 30, 2, 0},
      {{-1, -1, 1, 0x123456}, 50, 30, 1, 0x123456},
  };
  for (const Case& c : cases) {
    // Names the case by speed and type, for example 90001 for speed 90 and type 1.
    SCOPED_TRACE(c.speed * 1000 + c.type);
    drawSpeed = 30;
    contrast = 24;
    OPlaylist playlist;
    ORendererWindow w(&playlist);
    w.overrides = c.overrides;
    // The file is read first and the overrides laid over it; the other way round the file would
    // win.
    w.ReadSettings(path.c_str());
    w.ApplyOverrides();
    EXPECT_EQ(drawSpeed, c.speed);
    EXPECT_EQ(contrast, c.contrast);
    EXPECT_EQ(w.pencilType, c.type);
    EXPECT_EQ(w.pencilColor, c.color);
  }
}

// No quit is asked for here, so the run has to end by itself once the playlist has nothing to
// give.
TEST_F(RendererTest, EmptyFolderEndsWithCode255) { EXPECT_EQ(Start("empty", 0)->window.Run(), 255); }

TEST_F(RendererTest, UnreadablePicturesAreSkippedAndAFolderOfThemEnds255) {
  auto mixed = Start("mixed", 1, 2);
  display->SetClockStepPerPeek(40);
  mixed->window.quitAfterTicks = 600;
  // A result of 42 means the recorder's tick limit ended the run, so the two broken files did not
  // lead to 255 while a good picture was left.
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
  const Case cases[] = {{platform::EventKind::MouseMove, false},
                        {platform::EventKind::LeftDown, true},
                        {platform::EventKind::RightUp, true},
                        {platform::EventKind::KeyDown, true},
                        {platform::EventKind::Char, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Called by hand to give each case a new display, so that no clock time or leftover event of
    // the case before reaches this one.
    SetUp();
    OPlaylist playlist(dir + "/clp");
    CycleRecorder w(&playlist);
    ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    w.SetTickInterval(1);
    display->InjectAt(1250, platform::Event{c.kind, w.window, 5, 5, 0x41, 'a'});
    w.quitAfterTicks = 40;
    // Input that ends the program does so with 0. Movement must not, and then the recorder's limit
    // of 40 ticks gives 42.
    EXPECT_EQ(w.Run(), c.ends ? 0 : 42);
  }
}

// A tree of photos beside a clip folder: good JPEGs and PNGs in subfolders,
// and files named like photos that are not.
struct PhotoTree {
  std::string data, photos;
  std::vector<std::string> good, bad;
};
// Builds the tree with good and bad files at different depths and extensions in mixed case. The
// clip folder beside it holds one good picture, so a full cycle has six files: three good photos,
// two bad ones and the clip.
PhotoTree MakePhotoTree(const std::string& name) {
  PhotoTree tree;
  tree.data = MakeDataFolder(name, 1);
  tree.photos = ScratchDir() + "/" + name + "-photos";
  platform::MakeDirectories(tree.photos + "/2024/summer");
  const std::string cat = AssetPath("photos/chelsea_cat_451x300.jpg");
  tree.good = {tree.photos + "/cat.jpg", tree.photos + "/2024/gradient.PNG", tree.photos + "/2024/summer/bridge.JPEG"};
  EXPECT_EQ(std::system(("cp " + cat + " " + tree.good[0]).c_str()), 0);
  EXPECT_EQ(std::system(("/usr/bin/convert -size 120x80 gradient:white-black " + tree.good[1]).c_str()), 0);
  EXPECT_EQ(std::system(("cp " + AssetPath("photos/bridge_1024x750.jpg") + " " + tree.good[2]).c_str()), 0);
  std::string bytes;
  platform::ReadWholeFile(cat, &bytes);
  tree.bad = {tree.photos + "/x.jpg", tree.photos + "/2024/summer/truncated.jpg"};
  platform::WriteFileReplacing(tree.bad[0], "just some text\n");
  // The first third of a real JPEG: it starts as a valid file and then breaks off, so it fails in
  // decoding, unlike the text file, which is no JPEG from its first byte.
  platform::WriteFileReplacing(tree.bad[1], bytes.substr(0, bytes.size() / 3));
  platform::WriteFileReplacing(tree.photos + "/notes.txt", "not a photo");
  // A whole, readable JPEG, so only its leading dot can keep it out. It is in neither list, and a
  // scan that took it in would break the comparison of names.
  platform::WriteFileReplacing(tree.photos + "/.hidden.jpg", bytes);
  return tree;
}

TEST_F(RendererTest, PhotoFolderTreeJoinsTheClipsAndBadPhotosAreSkippedByName) {
  const PhotoTree tree = MakePhotoTree("tree");
  OPlaylist scanned(tree.data + "/clp");
  scanned.SetPhotoFolder(tree.photos);
  OPictureFeed feed(&scanned);
  std::vector<std::string> expected = tree.good;
  expected.insert(expected.end(), tree.bad.begin(), tree.bad.end());
  expected.push_back(tree.data + "/clp/picture0.CLP");
  std::vector<std::string> listed;
  // Takes exactly as many pictures as one cycle should hold. An extra file would leave something
  // in the playlist, and a missing one would bring a repeat into the list.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    OReadPicture read;
    const OPictureFeed::Result result = TakeNextPicture(feed, &read);
    ASSERT_TRUE(result == OPictureFeed::Result::Picture || result == OPictureFeed::Result::Unreadable);
    listed.push_back(read.path);
  }
  EXPECT_EQ(scanned.Left(), 0u);
  // The playlist gives its pictures in no fixed order, so both lists are sorted before they are
  // compared.
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);

  // Two whole cycles: every good picture prepared twice, each bad one
  // skipped twice but told once, with a line naming it.
  EnterFolder(tree.data);
  OPlaylist playlist(tree.data + "/clp");
  CycleRecorder w(&playlist);
  w.photoFolderOption = tree.photos;
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  w.SetTickInterval(1);
  display->SetClockStepPerPeek(40);
  int prepared = 0;
  w.afterPrepared = [&] {
    // Four pictures can be prepared in a cycle, the three good photos and the clip. The eighth
    // preparation therefore falls in the second cycle, after both bad photos have been met at
    // least once.
    if (++prepared == 2 * 4) w.PostQuit(42);
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(w.Run(), 42);
  const std::string errors = testing::internal::GetCapturedStderr();
  for (const std::string& bad : tree.bad)
    EXPECT_NE(errors.find("velloria: " + bad + ": "), std::string::npos) << errors;
  EXPECT_NE(errors.find("Premature end of JPEG file"), std::string::npos) << errors;
  // Two lines in all, one for each bad photo: a message repeated in the second cycle would raise
  // the count.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

TEST_F(RendererTest, APhotoTurnedByItsExifOrientationIsPreparedUpright) {
  const std::string dir = MakeDataFolder("upright", 0);
  const std::string plain = MakeAsymmetricJpeg(ScratchDir() + "/upright-plain.jpg", 96, 64);
  ASSERT_FALSE(plain.empty());
  std::string bytes;
  platform::ReadWholeFile(plain, &bytes);
  platform::MakeDirectories(dir + "/photos");
  // The same JPEG with only the orientation added. Value 6 asks for a quarter turn clockwise on
  // display, so the plain file, decoded by djpeg, can serve as the reference.
  platform::WriteFileReplacing(dir + "/photos/portrait.jpg", WithExifOrientation(bytes, 6));
  ASSERT_EQ(std::system(("djpeg -pnm " + plain + " > " + plain + ".ppm").c_str()), 0);
  PpmImage stored;
  ASSERT_TRUE(ReadPpm(plain + ".ppm", &stored));

  EnterFolder(dir);
  OPlaylist playlist(dir + "/clp");
  CycleRecorder w(&playlist);
  w.photoFolderOption = dir + "/photos";
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  w.SetTickInterval(1);
  w.quitAfterStarts = 1;
  std::vector<std::uint8_t> prepared;  // the blue channel the preparation worked on, row by row
  // Copied here because the sketch is gone once Run has returned.
  w.afterPrepared = [&] { prepared = w.sketch->target; };
  w.Run();
  ASSERT_EQ(w.skipped, 0);
  // The quarter turn swaps the sides: 96x64 as stored becomes 64 wide and 96 high.
  const int width = stored.height, height = stored.width;
  // Comes before the loop, which indexes by these sides. It also shows that a picture this small
  // is prepared without scaling.
  ASSERT_EQ(prepared.size(), static_cast<std::size_t>(width) * height);
  // Turned a quarter clockwise: the upright picture's (x, y) is the stored (y, height - 1 - x).
  int differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // For example the upright corner (0, 0) is stored in row 63, column 0, at index 63 * 96 =
      // 6048, and the upright (63, 0) is the stored index 0.
      const std::uint32_t pixel = stored.pixels[static_cast<std::size_t>(stored.height - 1 - x) * stored.width + y];
      differing += prepared[static_cast<std::size_t>(y) * width + x] != (pixel & 0xFF);
    }
  EXPECT_EQ(differing, 0);
}

// Photos are limited by their pixels, not their sides: a panorama of
// 30000x10 pixels (300 thousand) is prepared and drawn, as JPEG and as PNG
// (fitted to 640 across, and stretched to the rows the pencil needs).
TEST_F(RendererTest, APanoramaOf30000x10PixelsIsDrawn) {
  const std::string dir = MakeDataFolder("panorama", 0);
  platform::MakeDirectories(dir + "/photos");
  // A gradient from white on the left to black on the right (ImageMagick
  // refuses a side this long, so the encoders are given a PPM).
  std::vector<std::uint32_t> pixels(30000 * 10);
  // The multiplication puts one grey value into all three channels. Column 0 gives 255, column
  // 15000 gives 255 - 127 = 128 and column 29999 gives 0, the same in all ten rows.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = 0x010101u * (255 - static_cast<int>(i % 30000) * 255 / 29999);
  const std::string ppm = ScratchDir() + "/panorama.ppm";
  ASSERT_TRUE(platform::WritePpm(ppm, 30000, 10, pixels.data()));
  ASSERT_EQ(std::system(("cjpeg -quality 90 " + ppm + " > " + dir + "/photos/panorama.jpg").c_str()), 0);
  ASSERT_EQ(std::system(("pnmtopng " + ppm + " > " + dir + "/photos/panorama.png 2>/dev/null").c_str()), 0);
  std::remove(ppm.c_str());
  EnterFolder(dir);
  OPlaylist playlist(dir + "/clp");
  CycleRecorder w(&playlist);
  w.photoFolderOption = dir + "/photos";
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  w.SetTickInterval(1);
  // There are no clips, so two starts are one for each of the two files.
  w.quitAfterStarts = 2;
  std::vector<int> lines;
  // Read while the sketch exists. The count is the proof that there is something to draw, as a
  // picture can be prepared and still yield no line.
  w.afterPrepared = [&] { lines.push_back(w.sketch->lineCount); };
  testing::internal::CaptureStderr();
  w.Run();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.skipped, 0) << errors;
  EXPECT_EQ(errors, "");
  ASSERT_EQ(lines.size(), 2u);
  for (int count : lines) EXPECT_GT(count, 0) << "no pencil line for the panorama";
}

TEST_F(RendererTest, APhotoFolderThatDisappearsLeavesTheClipsDrawing) {
  const PhotoTree tree = MakePhotoTree("vanishing");
  EnterFolder(tree.data);
  OPlaylist playlist(tree.data + "/clp");
  CycleRecorder w(&playlist);
  w.photoFolderOption = tree.photos;
  // Runs after each preparation. The photos still waiting in the playlist then point at files that
  // are gone, and the next scan finds no folder; both must leave the clip in the cycle.
  w.afterPrepared = [&] { std::system(("rm -rf " + tree.photos).c_str()); };
  ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
  w.SetTickInterval(1);
  display->SetClockStepPerPeek(40);
  w.quitAfterStarts = 12;  // past the end of the first cycle
  testing::internal::CaptureStderr();
  EXPECT_EQ(w.Run(), 42);
  // Ends the capture and drops the text: messages about the vanished files are expected and are
  // not what is tested.
  testing::internal::GetCapturedStderr();
  // Starts less skips are the pictures prepared.
  EXPECT_GE(w.starts - w.skipped, 3);  // the clip, again and again
}

// What the photo folder may be instead of a folder of photos: one line on
// stderr naming it (its control characters escaped), once a run, while the
// clips are drawn.
TEST_F(RendererTest, APhotoFolderThatGivesNoPhotoIsToldOnce) {
  const std::string base = ScratchDir() + "/no-photos";
  platform::MakeDirectories(base + "/empty/sub");
  platform::WriteFileReplacing(base + "/empty/notes.txt", "no photo here");
  platform::WriteFileReplacing(base + "/a-file.jpg", "not a folder");
  struct Case {
    std::string folder, said;
  };
  // The newline in the second name has to come out as a backslash and an n, or the message would
  // break into two lines. The file in the third is named like a photo but stands where a folder is
  // wanted.
  const Case cases[] = {
      {base + "/missing", "photo folder " + base + "/missing: no such folder\n"},
      {base + "/missing\nline", "photo folder " + base + "/missing\\nline: no such folder\n"},
      {base + "/a-file.jpg", "photo folder " + base + "/a-file.jpg: not a folder\n"},
      {base + "/empty", "photo folder " + base + "/empty: no photos (JPEG, PNG, HEIC, AVIF or WebP) in it\n"},
  };
  const std::string data = MakeDataFolder("no-photos-data", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    SetUp();
    EnterFolder(data);
    OPlaylist playlist(data + "/clp");
    CycleRecorder w(&playlist);
    w.photoFolderOption = c.folder;
    ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    w.SetTickInterval(1);
    display->SetClockStepPerPeek(40);
    int prepared = 0;
    w.afterPrepared = [&] {
      // The data folder holds a single clip, so each preparation is a cycle of its own and the
      // next one needs a new scan, which must not tell the same thing again.
      if (++prepared == 3) w.PostQuit(42);  // three cycles, three scans
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.Run(), 42);
    // Compares all that was written, so a second message of any kind fails as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velloria: " + c.said);
  }
  std::system(("rm -rf " + base).c_str());
}

// Thousands of empty photos and nothing else: each told once on a line of
// its own, and the program ends with 255 after one pass rather than one file
// a tick; among them one good photo is drawn at once.
TEST_F(RendererTest, AFloodOfBadPhotosIsSkippedInFewTicks) {
  const std::string photos = ScratchDir() + "/flood";
  platform::MakeDirectories(photos);
  constexpr int kBad = 3000;
  // One short of kBad, as the file with the newline in its name makes up the number.
  for (int i = 0; i < kBad - 1; ++i) platform::WriteFileReplacing(photos + "/empty" + std::to_string(i) + ".jpg", "");
  // A name that would forge a line of its own.
  platform::WriteFileReplacing(photos + "/empty\nvelloria: forged.jpg", "");
  const std::string data = MakeDataFolder("flood-data", 0);
  EnterFolder(data);
  {
    OPlaylist playlist(data + "/clp");
    CycleRecorder w(&playlist);
    w.photoFolderOption = photos;
    ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    w.SetTickInterval(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.Run(), 255);
    const std::string errors = testing::internal::GetCapturedStderr();
    // The exact count also checks the escaping: a raw newline from the odd name would make it
    // 3001.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), kBad);
    EXPECT_NE(errors.find("velloria: " + photos + "/empty1234.jpg: "), std::string::npos);
    EXPECT_NE(errors.find("velloria: " + photos + "/empty\\nvelloria: forged.jpg: "), std::string::npos);
    // With 3000 files, fewer than ten ticks is possible only if one tick passes over many bad
    // files.
    EXPECT_LT(w.entry.size(), 10u) << "ticks";
  }
  ASSERT_EQ(std::system(("cp " + AssetPath("photos/chelsea_cat_451x300.jpg") + " " + photos + "/good.jpg").c_str()), 0);
  {
    OPlaylist playlist(data + "/clp");
    CycleRecorder w(&playlist);
    w.photoFolderOption = photos;
    ASSERT_TRUE(w.Create("Velloria Grafitel", "OWindow", 800, 600, 1));
    w.SetTickInterval(1);
    // Ends the run at the first picture prepared, so the ticks counted below are those needed to
    // reach the one good photo, wherever it comes in the order.
    w.afterPrepared = [&] { w.PostQuit(42); };
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.Run(), 42);
    testing::internal::GetCapturedStderr();
    EXPECT_LT(w.entry.size(), 10u) << "ticks";
  }
  std::system(("rm -rf " + photos).c_str());
}

// Settings files that are no files: read as missing, at once.
// The reader scales a large clip's picture down as the preparation would:
// what it hands on is of the prepared size and gives the same lines.
TEST(PictureFile, ALargeClipIsReadAtItsPreparedSizeAndGivesTheSameLines) {
  OBitmap picture;
  picture.Create(1310, 700, 0);
  // Here x counts bytes, three to a pixel, so x / 3 gives all channels of a pixel the same value.
  // Pixel 10 of row 2 gets 70 ^ 26 = 92. The dense pattern leaves plenty of edges for the lines to
  // depend on.
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < 3 * picture.Width(); ++x) picture.Row(y)[x] = static_cast<std::uint8_t>((x / 3 * 7) ^ (y * 13));
  OClipWriter writer;
  writer.AddRawImage(picture, false);
  writer.AddSequence({OClipFrameRecord{}});
  const std::string path = ScratchDir() + "/large.clp";
  ASSERT_TRUE(writer.Save(path));
  OClip clip;
  std::string why;
  OPhotoDate taken;
  ASSERT_TRUE(LoadPictureFile(path, &clip, &why, &taken)) << why;
  const OBitmap* read = clip.FirstImage();
  // About half the original on each side. Scaling happens while the file is loaded, so the full
  // picture does not have to be handed on to the window.
  EXPECT_EQ(read->Width(), 654);
  EXPECT_EQ(read->Height(), 349);
  std::vector<OLine> lines[2];
  const OBitmap* pictures[2] = {&picture, read};
  for (int i = 0; i < 2; ++i) {
    OSketch sketch;
    // Seeded again for each of the two, since the preparation draws on the random generator and
    // the lines could otherwise differ for that reason alone.
    RandomSeed(77);
    PrepareSketch(sketch, pictures[i], 8, nullptr);
    lines[i] = sketch.lines;
  }
  EXPECT_GT(lines[0].size(), 100u);
  // Must hold before memcmp, which reads as many lines from the second list as the first one has.
  ASSERT_EQ(lines[0].size(), lines[1].size());
  EXPECT_EQ(std::memcmp(lines[0].data(), lines[1].data(), lines[0].size() * sizeof(OLine)), 0);
}

TEST(RendererSettings, ADeviceOrAFifoAsSettingsIsLeftUnread) {
  const std::string dir = ScratchDir() + "/odd-settings";
  platform::MakeDirectories(dir + "/home");
  // Nothing ever writes to these fifos, so an ordinary open for reading would block for good, just
  // as reading /dev/zero would never come to an end. That the test gets past the calls is half of
  // what it checks.
  ASSERT_EQ(mkfifo((dir + "/fifo.ini").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir + "/home/.xscreensaver").c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), dir + "/fifo.ini"}) {
    SCOPED_TRACE(path);
    drawSpeed = 30;
    OPlaylist playlist;
    ORendererWindow w(&playlist);
    w.ReadSettings(path.c_str());
    EXPECT_EQ(drawSpeed, 30);
    EXPECT_FALSE(w.photoFolderSetting.has_value());
  }
  EXPECT_EQ(ChoosePhotoFolder(nullptr, nullptr, dir + "/home"), "");
  std::system(("rm -rf " + dir).c_str());
}

TEST(PhotoFolder, TheOptionTheSettingOrTheScreenSaversImageDirectory) {
  const std::string home = ScratchDir() + "/home";
  const std::string withImages = ScratchDir() + "/home-with-images";
  platform::MakeDirectories(home);
  platform::MakeDirectories(withImages);
  // The indent, the tab after the colon and the trailing blanks are not part of the value, but the
  // blank inside the name is. The tilde stands for the home folder passed in, not for that of the
  // user running the tests.
  platform::WriteFileReplacing(withImages + "/.xscreensaver",
                               "mode:\t\trandom\n  imageDirectory:\t~/Pictures/Holiday 2024  \nprograms:\t\\\n");
  const std::string option = "/photos/from/option", setting = "~/from-setting", empty;
  struct Case {
    const std::string* option;
    const std::string* setting;
    const std::string& home;
    std::string folder;
  };
  // The option comes before the setting and the setting before the screen saver's file. A null
  // pointer means not given, and only then is the next source asked.
  const Case cases[] = {
      {&option, &setting, withImages, "/photos/from/option"},
      {nullptr, &setting, withImages, withImages + "/from-setting"},
      {nullptr, &empty, withImages, ""},  // set to nothing: no folder
      {nullptr, nullptr, withImages, withImages + "/Pictures/Holiday 2024"},
      {nullptr, nullptr, home, ""},  // no screen-saver settings
  };
  for (const Case& c : cases) EXPECT_EQ(ChoosePhotoFolder(c.option, c.setting, c.home), c.folder);

  const std::string ini = ScratchDir() + "/photo-folder.ini";
  // In the file the value stands in quotes with its inner quotes escaped by backslashes. Reading
  // strips the outer pair and turns each escaped quote into a plain one.
  platform::WriteFileReplacing(ini, "PhotoFolder=\"/srv/My \\\"Best\\\" Photos\"\r\n");
  OPlaylist playlist;
  ORendererWindow w(&playlist);
  w.ReadSettings(ini.c_str());
  ASSERT_TRUE(w.photoFolderSetting.has_value());
  EXPECT_EQ(*w.photoFolderSetting, "/srv/My \"Best\" Photos");
  platform::WriteFileReplacing(ini, "Contrast=26\r\n");
  // The same window reads again: a file without the key must clear the folder kept from the
  // reading before.
  w.ReadSettings(ini.c_str());
  EXPECT_FALSE(w.photoFolderSetting.has_value());
}

TEST(Playlist, EveryPictureOncePerCycleThenARescan) {
  const std::string dir = MakeDataFolder("playlist", 3);
  OPlaylist playlist(dir + "/clp");
  OPictureFeed feed(&playlist);
  RandomSeed(5);
  OReadPicture read;
  for (int cycle = 0; cycle < 3; ++cycle) {
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(TakeNextPicture(feed, &read), OPictureFeed::Result::Picture);
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // path begins with the folder.
      EXPECT_EQ(read.path.rfind(dir + "/clp/", 0), 0u);
      seen.insert(read.path);
    }
    // Three distinct paths from three takes: no picture came twice within the cycle. The next
    // round succeeds only if the emptied playlist scans the folder again.
    EXPECT_EQ(seen.size(), 3u);  // upper-case .CLP counts as a clip too
    EXPECT_EQ(playlist.Left(), 0u);
  }
  OPlaylist single(MakeDataFolder("single", 1) + "/clp");
  OPictureFeed singleFeed(&single);
  ASSERT_EQ(TakeNextPicture(singleFeed, &read), OPictureFeed::Result::Picture);
  const std::string first = read.path;
  // With one picture in the folder, the second take is already the next cycle and has to bring the
  // same one back.
  ASSERT_EQ(TakeNextPicture(singleFeed, &read), OPictureFeed::Result::Picture);
  EXPECT_EQ(read.path, first);
  OPlaylist none(ScratchDir() + "/no-such-folder");
  OPictureFeed noneFeed(&none);
  // A folder that does not exist must give a definite answer, not a Waiting that lasts until the
  // helper's deadline.
  EXPECT_EQ(TakeNextPicture(noneFeed, &read), OPictureFeed::Result::NoPicture);
}

TEST(Playlist, SeveralFoldersMakeOneCycle) {
  const std::string user = MakeDataFolder("user-pictures", 2) + "/clp";
  const std::string installed = MakeDataFolder("installed-pictures", 3) + "/clp";
  OPlaylist playlist;
  // The missing folder stands between the two real ones, so giving up at it would lose the three
  // installed pictures.
  playlist.SetFolders({user, ScratchDir() + "/missing-folder", installed});
  OPictureFeed feed(&playlist);
  std::set<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    OReadPicture read;
    ASSERT_EQ(TakeNextPicture(feed, &read), OPictureFeed::Result::Picture);
    // Whole paths are kept, because both folders number their pictures from 0 and use the same
    // file names.
    seen.insert(read.path);
  }
  EXPECT_EQ(playlist.Left(), 0u);
  EXPECT_EQ(seen.size(), 5u);
  // The highest number in each folder, 1 of two pictures and 2 of three, shows that both were read
  // to the end.
  EXPECT_EQ(seen.count(user + "/picture1.CLP"), 1u);
  EXPECT_EQ(seen.count(installed + "/picture2.CLP"), 1u);
}

}  // namespace
