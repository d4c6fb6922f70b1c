// The settings screen and window on the headless backend, with the built skins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "setup/main_window.h"
#include "tests/support/compare.h"
#include "tests/support/paths.h"

namespace {

using platform::EventKind;
using platform::HeadlessDisplay;

// These windows are given no folders, so they look for sclps and velloria.ini in the working
// directory. Each test therefore runs inside a scratch folder named after it, with a link to the
// built skins, and no test sees the settings another one saved.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = UseFreshHeadlessDisplay(1024, 768);
    getcwd(previous, sizeof previous);
    dir = ScratchDir() + "/setup-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    platform::MakeDirectories(dir);
    symlink((std::string(VELLORIA_DATA_DIR) + "/sclps").c_str(), (dir + "/sclps").c_str());
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override { chdir(previous); }
  void Settings(const std::string& text) { platform::WriteFileReplacing(dir + "/velloria.ini", text); }
  std::string Saved() {
    std::string s;
    platform::ReadWholeFile(dir + "/velloria.ini", &s);
    return s;
  }
  // A bar lights the boxes up to and including its level, as far as it has boxes: level 3 has 4
  // lit.
  static int Lit(const std::unique_ptr<AProgressBar>& bar) {
    int n = 0;
    for (const OClipCheckBox* b : bar->boxes) n += b->checked;
    return n;
  }
  // Centre of a control in client coordinates.
  static std::pair<int, int> Centre(const OClip* c) {
    return {static_cast<int>(c->x) + c->width / 2, static_cast<int>(c->y) + c->height / 2};
  }
  void Click(OSetupWindow& w, std::pair<int, int> at) {
    w.OnLeftButtonDown(at.first, at.second);
    w.OnLeftButtonUp(at.first, at.second);
  }
  HeadlessDisplay* display = nullptr;
  std::string dir;
  char previous[4096] = {};
};

TEST_F(SetupTest, DefaultsWithoutAFileAndTheBytesWritten) {
  OSetupWindow w;
  ASSERT_TRUE(w.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1));
  AMainWnd* s = w.settingsScreen.get();
  EXPECT_EQ(w.currentScreen, s);
  // Speed 60 is three steps of 10 above the lowest speed, 30; contrast 28 is four steps of 1 above
  // 24.
  EXPECT_EQ(s->speedBar->level, 3);
  EXPECT_EQ(Lit(s->speedBar), 4);
  EXPECT_EQ(s->contrastBar->level, 4);
  EXPECT_EQ(s->pencilTypeGroup->selected, 2);
  EXPECT_EQ(s->colorSwatch->frames[0]->PixelAt(10, 10), 0x000000);
  // Centred on the 1024 by 768 display: (1024 - 399) / 2 = 312 and (768 - 350) / 2 = 209, the
  // first rounded down.
  EXPECT_EQ(w.x, 312);
  EXPECT_EQ(w.y, 209);
  w.OnDestroy();
  EXPECT_EQ(Saved(), "Contrast=28\r\nDrawSpeed=60\r\nPencilColor=0\r\nPencilType=2\r\n");
}

TEST_F(SetupTest, ValuesFromTheFileAndWhatTheBarsSave) {
  struct Case {
    const char* file;
    const char* action;  // "", "last contrast box", "speed box 5"
    const char* saved;
  };
  // A speed between two steps goes down: 65 is (65 - 30) / 10 = 3 whole steps and is saved as 60.
  // Contrast has nine values, 24 to 32, but eight boxes: 32 from the file is kept while the bar is
  // not touched, and a click on the last box, number 7, gives 24 + 7 = 31. Colour 65280 survives
  // with pencil type 1 and is saved as 0 with type 0.
  const Case cases[] = {
      {"DrawSpeed=65\r\n", "", "Contrast=28\r\nDrawSpeed=60\r\nPencilColor=0\r\nPencilType=2\r\n"},
      {"Contrast=32\r\n", "", "Contrast=32\r\nDrawSpeed=60\r\nPencilColor=0\r\nPencilType=2\r\n"},
      {"Contrast=32\r\n", "last contrast box", "Contrast=31\r\nDrawSpeed=60\r\nPencilColor=0\r\nPencilType=2\r\n"},
      {"", "speed box 5", "Contrast=28\r\nDrawSpeed=80\r\nPencilColor=0\r\nPencilType=2\r\n"},
      {"PencilType=0\r\nPencilColor=65280\r\n", "", "Contrast=28\r\nDrawSpeed=60\r\nPencilColor=0\r\nPencilType=0\r\n"},
      {"PencilType=1\r\nPencilColor=65280\r\nDrawSpeed=-5\r\n", "",
       "Contrast=28\r\nDrawSpeed=70\r\nPencilColor=65280\r\nPencilType=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.action);
    Settings(c.file);
    OSetupWindow w;
    ASSERT_TRUE(w.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1));
    AMainWnd* s = w.settingsScreen.get();
    if (std::string(c.file) == "Contrast=32\r\n" && std::string(c.action).empty()) {
      EXPECT_EQ(Lit(s->contrastBar), 8);
    }
    if (std::string(c.action) == "last contrast box") Click(w, Centre(s->contrastBar->boxes[7]));
    if (std::string(c.action) == "speed box 5") {
      // Box 5 is the sixth, so six light up and the speed becomes 30 + 5 * 10 = 80.
      Click(w, Centre(s->speedBar->boxes[5]));
      EXPECT_EQ(Lit(s->speedBar), 6);
    }
    w.OnDestroy();
    EXPECT_EQ(Saved(), c.saved);
  }
}

TEST_F(SetupTest, PaletteClicksPickOnlyInsideCellsAndOnlyForOneColour) {
  Settings("PencilType=1\r\n");
  OSetupWindow w;
  ASSERT_TRUE(w.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1));
  AMainWnd* s = w.settingsScreen.get();
  const OClip* palette = s->paletteButton;
  const int px = static_cast<int>(palette->x), py = static_cast<int>(palette->y);
  // The cursor is set in screen coordinates, window position included, while the click takes
  // client coordinates. Both name the same pixel, so it does not matter which of the two the pick
  // goes by.
  auto clickPalette = [&](int dx, int dy) {
    display->SetCursor(w.x + px + dx, w.y + py + dy);
    Click(w, {px + dx, py + dy});
  };
  auto swatch = [&] { return s->colorSwatch->frames[0]->PixelAt(10, 10); };
  clickPalette(8, 11);
  EXPECT_EQ(swatch(), s->paletteButton->frames[0]->PixelAt(8, 11));
  EXPECT_NE(swatch(), 0);
  const int picked = swatch();
  clickPalette(30, 40);  // (30 - 7) mod 29 = 23: the gap between cells
  EXPECT_EQ(swatch(), picked);
  // Cells repeat every 29 pixels: (66 - 7) mod 29 = 1 is inside a cell. The row, 40, is the same
  // as in the click before, so there only the column was off.
  clickPalette(8 + 29 * 2, 11 + 29);
  EXPECT_NE(swatch(), picked);
  const int second = swatch();
  Click(w, Centre(s->pencilTypeGroup->boxes[2]));
  EXPECT_EQ(s->pencilTypeGroup->selected, 2);
  clickPalette(8, 11);
  EXPECT_EQ(swatch(), second) << "no pick unless the pencil type is one colour";
  w.OnDestroy();
  // The colour is saved with pencil type 2 as well, although no new one can be picked then.
  EXPECT_NE(Saved().find("PencilColor=" + std::to_string(second) + "\r\n"), std::string::npos) << Saved();
}

TEST_F(SetupTest, DragsByTheTopBandOnTicksAndReleasesStillReachTheScreen) {
  OSetupWindow w;
  ASSERT_TRUE(w.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1));
  w.SetTickInterval(1);
  AMainWnd* s = w.settingsScreen.get();
  auto box = Centre(s->pencilTypeGroup->boxes[0]);
  // Every row of the dark title band drags, and no row below it.
  OClip background;
  ASSERT_TRUE(background.Load("sclps/mnbck.clp"));
  // The band is measured from the skin: a row counts as dark when the red at column 392 is below
  // 0xC0. Each release ends the drag before the next row is pressed.
  for (int row = 0; row < 40; ++row) {
    const bool drawnDark = (background.frames[0]->PixelAt(392, row) >> 16) < 0xC0;
    w.OnLeftButtonDown(200, row);
    EXPECT_EQ(w.dragging, drawnDark) << "row " << row;
    w.OnLeftButtonUp(200, row);
  }
  w.OnLeftButtonDown(box.first, kDragBand);  // the first row below the band belongs to the screen
  EXPECT_FALSE(w.dragging);
  EXPECT_TRUE(s->buttonDown);
  w.OnLeftButtonUp(box.first, kDragBand);
  w.OnLeftButtonDown(100, 14);
  EXPECT_TRUE(w.dragging);
  EXPECT_FALSE(s->buttonDown);
  display->SetCursor(w.x + 130, w.y + 24);  // 30 right and 10 down of the press point
  const int presents = display->PresentCount(w.window);
  s->colorSwatch->drawnVisible = false;  // would repaint on an update
  w.OnTick(100);
  EXPECT_EQ(w.x, 312 + 30);
  EXPECT_EQ(w.y, 209 + 10);
  EXPECT_EQ(display->PresentCount(w.window), presents) << "no screen update while dragging";
  // Released over a radio box after the drag: the box is selected.
  w.OnLeftButtonUp(box.first, box.second);
  EXPECT_FALSE(w.dragging);
  EXPECT_EQ(s->pencilTypeGroup->selected, 0);
}

TEST_F(SetupTest, TheWebButtonIsHitWhereItIsDrawn) {
  OSetupWindow w;
  ASSERT_TRUE(w.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1));
  w.OnPaint();
  const OClipButton* web = w.settingsScreen->webButton;
  OClip background;
  ASSERT_TRUE(background.Load("sclps/mnbck.clp"));
  // The leftmost column where the button changes the picture, and the
  // leftmost where a click reaches it, over the rows of the button.
  int drawn = 399, hit = 399;
  // Both start at 399, one past the last column, and stay there when nothing is found. That is why
  // drawn is also checked to be less than 399: two misses would otherwise compare equal.
  for (int row = static_cast<int>(web->y); row < web->y + web->height; ++row)
    for (int col = 0; col < 399; ++col) {
      const auto underneath = static_cast<std::uint32_t>(background.frames[0]->PixelAt(col, row));
      if (display->Pixel(w.window, col, row) != underneath) drawn = std::min(drawn, col);
      if (web->HitTest(col, row)) hit = std::min(hit, col);
    }
  EXPECT_LT(drawn, 399);
  EXPECT_EQ(hit, drawn);
}

TEST_F(SetupTest, EnterEscapeAndTheCloseButtonEndAndSave) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // Without this, a file saved by the way before would pass for a save by this one.
    std::remove((dir + "/velloria.ini").c_str());
    SetUp();
    OSetupWindow w;
    ASSERT_TRUE(w.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1));
    w.SetTickInterval(1);
    // The events wait in the queue before Run starts: 13 is Enter and 27 is Escape. Run then takes
    // them and must return by itself.
    if (way == 0) display->Inject(platform::Event{EventKind::KeyDown, w.window, 0, 0, 13});
    if (way == 1) display->Inject(platform::Event{EventKind::KeyDown, w.window, 0, 0, 27});
    if (way == 2) {
      auto at = Centre(w.settingsScreen->closeButton);
      display->Inject(platform::Event{EventKind::LeftDown, w.window, at.first, at.second});
      display->Inject(platform::Event{EventKind::LeftUp, w.window, at.first, at.second});
    }
    EXPECT_EQ(w.Run(), 0);
    EXPECT_EQ(Saved(), "Contrast=28\r\nDrawSpeed=60\r\nPencilColor=0\r\nPencilType=2\r\n");
  }
}

TEST_F(SetupTest, SavingKeepsThePhotoFolderSetByHand) {
  // The folder goes back with its quotes and its ~ as they stood, while Stray, a key of neither
  // program, is dropped.
  Settings("DrawSpeed=90\r\nPhotoFolder=\"~/My Photos\"\r\nStray=1\r\n");
  OSetupWindow w;
  ASSERT_TRUE(w.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1));
  w.SetTickInterval(1);
  display->Inject(platform::Event{EventKind::KeyDown, w.window, 0, 0, 13});
  EXPECT_EQ(w.Run(), 0);
  EXPECT_EQ(Saved(), "Contrast=28\r\nDrawSpeed=90\r\nPencilColor=0\r\nPencilType=2\r\nPhotoFolder=\"~/My Photos\"\r\n");
}

}  // namespace
