// The settings program's screen engine and controls on the headless backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_display.h"
#include "setup/clip_edit.h"
#include "setup/controls.h"
#include "setup/engine.h"
#include "tests/support/compare.h"

namespace {

using platform::HeadlessDisplay;

// A clip with one frame per sequence, sequence s filled with colours[s].
// The caller owns it (most hand it to the screen); the clip owns its frames.
// NOLINTBEGIN(cppcoreguidelines-owning-memory)
template <typename T = OClip>
T* MakeClip(int w, int h, const std::vector<int>& colors) {
  auto* clip = new T;
  // One colour goes straight into the clip as its frame, with no sub-clip; several colours get a
  // sub-clip each, so that a control can switch looks by index.
  if (colors.size() == 1) {
    auto* f = new OBitmap;
    f->Create(w, h, colors[0]);
    clip->AddFrame(f);
    return clip;
  }
  for (int c : colors) {
    auto* f = new OBitmap;
    f->Create(w, h, c);
    clip->AddSubClip()->AddFrame(f);
  }
  // Adding sub-clips is followed by an explicit choice of the first, so the clip starts on
  // colors[0].
  clip->SelectFrame(0, 0);
  return clip;
}
// NOLINTEND(cppcoreguidelines-owning-memory)

class Window : public OWindow {
 public:
  bool OnInit() override { return true; }
};

class Screen : public OEngine {
 public:
  using OEngine::OEngine;
  // Clicks are only recorded, in order, so a test can tell a click from a control that was merely
  // returned by the release.
  void OnClick(OClipControl* c) override { clicks.push_back(c); }
  std::vector<OClipControl*> clicks;
};

// Each test gets a fresh display, a 200 x 100 window and a screen over all of it. The screen holds
// a pointer to the window, so it is declared after it and thus destroyed before it.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display = UseFreshHeadlessDisplay(800, 600);
    ASSERT_TRUE(window.Create("t", "OMainWindow", 200, 100, 1));
    window.SetTickInterval(1);
    screen = std::make_unique<Screen>(&window, 0, 0, 200, 100);
    // The tests read this colour back where a clip has gone.
    screen->clearColor = 0x101010;
    screen->redrawMode = 3;
  }
  int Presents() { return display->PresentCount(window.window); }
  std::uint32_t Pixel(int x, int y) { return display->Pixel(window.window, x, y); }
  HeadlessDisplay* display = nullptr;
  Window window;
  std::unique_ptr<Screen> screen;
  OEngine* current = nullptr;
};

TEST_F(ToolkitTest, UnchangedScreenCopiesNothingAfterItsFirstTick) {
  OClip* a = MakeClip(10, 10, {0xFF0000});
  OClip* b = MakeClip(10, 10, {0x00FF00});
  b->x = 50;
  screen->AddClip(a);
  screen->AddClip(b);
  screen->ShowScreen(&current);
  EXPECT_EQ(current, screen.get());
  // Counted from here, so that what showing the screen itself presents does not matter.
  const int afterShow = Presents();
  screen->Update(100);
  EXPECT_EQ(Presents() - afterShow, 2) << "every visible clip once, in its own rectangle";
  screen->Update(100);
  screen->Update(100);
  EXPECT_EQ(Presents() - afterShow, 2);
  EXPECT_EQ(Pixel(55, 5), 0x00FF00u);
}

// In x and y, a covers 0..10 by 0..10 and b 10..20 by 0..10: they share only the edge at 10 and
// stay two. c covers 5..15 by 5..15 and overlaps both, so one rectangle is left, their union 0, 0,
// 20, 15.
TEST_F(ToolkitTest, TouchingRectanglesStaySeparateAndAnOverlapSwallowsThem) {
  // These clips are not added to the screen, so the test owns them.
  const std::unique_ptr<OClip> a(MakeClip(10, 10, {1})), b(MakeClip(10, 10, {2})), c(MakeClip(10, 10, {3}));
  b->x = 10;
  c->x = 5;
  c->y = 5;
  screen->CollectDirty(a.get());
  screen->CollectDirty(b.get());
  ASSERT_EQ(screen->dirtyRects.size(), 2u);
  screen->CollectDirty(c.get());
  ASSERT_EQ(screen->dirtyRects.size(), 1u);
  const ORect r = screen->dirtyRects[0];
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 15);
}

TEST_F(ToolkitTest, HiddenClipIsRepaintedAwayAndDeadClipsGoInTheSameTick) {
  OClip* a = MakeClip(10, 10, {0xFF0000});
  OClip* b = MakeClip(10, 10, {0x0000FF});
  b->x = 40;
  screen->AddClip(a);
  screen->AddClip(b);
  screen->ShowScreen(&current);
  screen->Update(10);
  EXPECT_EQ(Pixel(5, 5), 0xFF0000u);
  a->visible = false;
  screen->Update(10);
  EXPECT_EQ(Pixel(5, 5), 0x101010u);
  // 60 ms outlast the lifetime of 50. The clip must leave the list and its pixels must be cleared
  // in that one Update; the hidden clip stays in the list, hence the count of 1.
  b->lifetime = 50;
  screen->Update(60);
  EXPECT_EQ(screen->clips.size(), 1u);
  EXPECT_EQ(Pixel(45, 5), 0x101010u);
}

TEST_F(ToolkitTest, MotionIsCappedAtFiveTicksAndLandsOnWaypoints) {
  OClip* a = MakeClip(4, 4, {1});
  a->velocityX = 2;
  screen->AddClip(a);
  // With a tick interval of 1, 1000 would be far more than five steps; the cap leaves 5 steps of
  // 2, so x is 10.
  screen->Update(1000);
  EXPECT_DOUBLE_EQ(a->x, 10.0);
  a->velocityX = 3;
  a->velocityY = 1;
  // From (10, 0) the way to (13, 1) is about 3.16 long, less than the step of 4. The clip must
  // stop on the point itself, lose its velocity and drop the waypoint.
  a->waypoints.push_back(PointSpeed{13, 1, 0, 4});
  screen->Update(1);  // one step of length 4 towards (13, 1): closer than that, so it lands
  EXPECT_DOUBLE_EQ(a->x, 13.0);
  EXPECT_DOUBLE_EQ(a->y, 1.0);
  EXPECT_EQ(a->velocityX, 0);
  EXPECT_EQ(a->velocityY, 0);
  EXPECT_TRUE(a->waypoints.empty());
}

TEST_F(ToolkitTest, ReleaseRoutingAndClicks) {
  // The three looks as the checks below show them: 0 at rest, 1 pressed, 2 under the pointer.
  auto* button = MakeClip<OClipButton>(20, 10, {0xA0A0A0, 0x404040, 0xFFFFFF});
  button->x = 10;
  button->y = 10;
  screen->AddControl(button);
  screen->ShowScreen(&current);
  // Edges are included: (30, 20) is on a 20 x 10 button at (10, 10).
  EXPECT_EQ(screen->MouseMove(30, 20), button);
  EXPECT_EQ(button->currentSubClip, 2);
  EXPECT_EQ(screen->MouseMove(31, 20), nullptr);
  EXPECT_EQ(button->currentSubClip, 0);
  // Pressed elsewhere, released over it: returned, not clicked.
  EXPECT_EQ(screen->LeftButtonDown(100, 80), nullptr);
  EXPECT_EQ(screen->LeftButtonUp(15, 15), button);
  EXPECT_TRUE(screen->clicks.empty());
  // A click ends the scan and leaves nothing pressed.
  auto* over = MakeClip<OClipButton>(20, 10, {1, 2, 3});
  // Placed exactly over the first button, so that one press reaches both.
  over->x = 10;
  over->y = 10;
  screen->AddControl(over);
  // The press goes through all the controls and returns the last one hit, while the release below
  // stops at the first one clicked.
  EXPECT_EQ(screen->LeftButtonDown(15, 15), over);
  EXPECT_TRUE(button->pressed && over->pressed);
  EXPECT_EQ(over->currentSubClip, 1);
  EXPECT_EQ(screen->LeftButtonUp(15, 15), button);
  ASSERT_EQ(screen->clicks.size(), 1u);
  EXPECT_EQ(screen->clicks[0], button);
  // The pressed flag is cleared on both, though only the first was clicked; the look of the second
  // is left as it was.
  EXPECT_FALSE(button->pressed || over->pressed);
  EXPECT_EQ(over->currentSubClip, 1) << "the control after the clicked one got no release";
}

TEST_F(ToolkitTest, SingleLookButtonStillClicks) {
  // One colour means no sub-clips: there is no other look to switch to, and the only frame must
  // stay shown through press and release.
  auto* button = MakeClip<OClipButton>(20, 10, {0x123456});
  screen->AddControl(button);
  screen->LeftButtonDown(5, 5);
  EXPECT_EQ(screen->LeftButtonUp(5, 5), button);
  EXPECT_EQ(screen->clicks.size(), 1u);
  EXPECT_EQ(button->shownFrames[0], button->frames[0]);
}

TEST_F(ToolkitTest, TabCyclesFocusAndPasteTypesAHundredCharacters) {
  std::vector<OClipEdit*> edits;
  for (int i = 0; i < 3; ++i) {
    auto* e = new OClipEdit;  // NOLINT(cppcoreguidelines-owning-memory): AddControl below takes it
    // The skin is destroyed at the end of each turn while the edit lives on, so the edit must not
    // need that clip after Assign.
    const std::unique_ptr<OClip> skin(MakeClip(60, 16, {0xFFFFFF}));
    e->Assign(skin.get());
    e->y = 20 * i;
    screen->AddControl(e);
    edits.push_back(e);
  }
  // With no field focused, Tab (key 9) gives the focus to none.
  screen->KeyDown(9, 0);
  for (OClipEdit* e : edits) EXPECT_FALSE(e->focused);
  // Starting at the last field shows the wrap: Tab goes from 2 to 0, then on to 1.
  edits[2]->SetFocus(true);
  screen->KeyDown(9, 0);
  EXPECT_TRUE(edits[0]->focused);
  EXPECT_FALSE(edits[2]->focused);
  screen->KeyDown(9, 0);
  EXPECT_TRUE(edits[1]->focused);
  // 150 characters are offered and 100 arrive. The limit is the paste's, not the field's, which
  // holds 255 in the test of keys and typing.
  display->SetClipboard(std::string(150, 'q'));
  screen->KeyDown(0x56, 2);  // Control+V
  EXPECT_EQ(edits[1]->editText, std::string(100, 'q'));
  screen->KeyDown(0x2D, 0);  // Insert without Control: an ordinary key
  EXPECT_EQ(edits[1]->editText.size(), 100u);
}

TEST_F(ToolkitTest, RadioGroupAndLevelBarGeometryAndSelection) {
  std::unique_ptr<OClip> box(MakeClip(16, 16, {0x111111, 0xEEEEEE}));
  ARadioGroup group(screen.get(), {box.get(), box.get(), box.get()}, 27, 133, 0, 16);
  ASSERT_EQ(group.boxes.size(), 3u);
  // The first box is at 133 + 16 = 149; each next one is 32 lower, its height of 16 and a gap of
  // 16.
  EXPECT_EQ(group.boxes[0]->y, 149);
  EXPECT_EQ(group.boxes[1]->y, 181);
  EXPECT_EQ(group.boxes[2]->y, 213);
  group.Select(1);
  EXPECT_TRUE(group.boxes[1]->checked);
  // Three boxes have the indexes 0 to 2, so 3 is refused and the selection stays.
  group.Select(3);
  EXPECT_EQ(group.selected, 1);

  AProgressBar bar(screen.get(), 8, 210, 32, 0, 0, box.get());
  EXPECT_EQ(bar.boxes[0]->x, 210);
  EXPECT_EQ(bar.boxes[7]->x, 210 + 7 * 16);
  auto lit = [&] {
    int n = 0;
    for (OClipCheckBox* b : bar.boxes) n += b->checked;
    return n;
  };
  // Level n lights n + 1 boxes, so 0 still lights one and 7 lights all eight. Level 8 is accepted
  // too, with the same eight lit; 9 is refused and the level stays 8.
  bar.SetLevel(0);
  EXPECT_EQ(lit(), 1);
  bar.SetLevel(7);
  EXPECT_EQ(lit(), 8);
  // Lowered first, so that the eight lit boxes after the next call are its own work.
  bar.SetLevel(3);
  bar.SetLevel(8);
  EXPECT_EQ(lit(), 8);
  EXPECT_EQ(bar.level, 8);
  bar.SetLevel(9);
  EXPECT_EQ(bar.level, 8);
  // A control that is not one of the bar's or group's own boxes, or null, is turned down.
  EXPECT_FALSE(bar.SelectControl(group.boxes[0]));
  EXPECT_FALSE(group.SelectControl(nullptr));
  EXPECT_TRUE(bar.SelectControl(bar.boxes[2]));
  EXPECT_EQ(lit(), 3);
  // Both put their boxes on the screen as controls: 3 + 8.
  EXPECT_EQ(screen->controls.size(), 11u);
}

TEST_F(ToolkitTest, CheckBoxTogglesOnReleaseWhereverThePressBegan) {
  auto* box = MakeClip<OClipCheckBox>(16, 16, {1, 2, 3, 4, 5, 6});
  screen->AddControl(box);
  // The press lands outside the box; the release at (16, 16) is on its edge, which counts as
  // inside.
  screen->LeftButtonDown(100, 90);
  screen->LeftButtonUp(16, 16);
  EXPECT_TRUE(box->checked);
  EXPECT_EQ(box->currentSubClip, 3);  // pressed look of the new state
  EXPECT_TRUE(screen->clicks.empty()) << "a check box is never clicked";
  screen->MouseMove(8, 8);
  EXPECT_EQ(box->currentSubClip, 5);
}

// One run of the edit control: the starting text, the keys and characters sent in order, and the
// state expected after them. A negative scroll is not compared.
struct EditCase {
  const char* name;
  std::string start;
  std::vector<std::pair<char, int>> steps;  // ('k', key) or ('c', character)
  std::string text;
  int caret, scroll;
};

TEST_F(ToolkitTest, EditControlKeysAndTyping) {
  const std::string full(255, 'x');
  const std::string wide(60, 'w');
  // Keys are virtual key codes: 0x23 End, 0x24 Home, 0x25 Left, 0x27 Right, 0x2E Delete.
  const EditCase cases[] = {
      {"typing", "", {{'c', 'a'}, {'c', 'b'}, {'c', 127}}, "ab\x7f", 3, 0},
      {"high codes are not inserted", "", {{'c', 200}, {'c', 128}, {'c', 255}}, "", 0, 0},
      {"full field only redraws", full, {{'k', 0x23}, {'c', 'a'}}, full, 255, -1},
      {"backspace at 0", "abc", {{'c', 8}}, "abc", 0, 0},
      {"backspace deletes before the caret", "abc", {{'k', 0x27}, {'c', 8}}, "bc", 0, 0},
      {"delete at the end", "abc", {{'k', 0x23}, {'k', 0x2E}}, "abc", 3, 0},
      {"delete under the caret", "abc", {{'k', 0x2E}}, "bc", 0, 0},
      {"carriage return and line feed only redraw", "ab", {{'c', 13}, {'c', 10}}, "ab", 0, 0},
      {"home after a long text", wide, {{'k', 0x23}, {'k', 0x24}}, wide, 0, 0},
      {"left at 0", "ab", {{'k', 0x25}}, "ab", 0, 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    OClipEdit edit;
    std::unique_ptr<OClip> skin(MakeClip(120, 20, {0xFFFFFF}));
    edit.Assign(skin.get());
    edit.editText = c.start;
    // Focus puts the caret at 0 whatever the text, so cases that work at the end of it send End
    // first.
    edit.SetFocus(true);
    for (const auto& [kind, value] : c.steps) {
      if (kind == 'k')
        edit.KeyDown(value, 0);
      else
        edit.Character(value, 0);
    }
    EXPECT_EQ(edit.editText, c.text);
    EXPECT_EQ(edit.caret, c.caret);
    if (c.scroll >= 0) {
      EXPECT_EQ(edit.scroll, c.scroll);
    }
  }
}

TEST_F(ToolkitTest, EditControlScrollsAndRestartsAtEachFocus) {
  OClipEdit edit;
  std::unique_ptr<OClip> skin(MakeClip(60, 20, {0xFFFFFF}));
  edit.Assign(skin.get());
  edit.SetFocus(true);
  for (int i = 0; i < 40; ++i) edit.Character('m', 0);
  EXPECT_GT(edit.scroll, 0);
  EXPECT_LE(edit.CaretOffset() - 20, edit.textAreaWidth);
  EXPECT_EQ(edit.shownFrames.size(), 3u);
  // Focus adds one shown frame, and losing it takes that frame away again.
  edit.SetFocus(false);
  EXPECT_EQ(edit.shownFrames.size(), 2u);
  edit.SetFocus(true);
  // A new focus restarts the view at the beginning but keeps the 40 characters typed.
  EXPECT_EQ(edit.caret, 0);
  EXPECT_EQ(edit.scroll, 0);
  EXPECT_EQ(edit.editText.size(), 40u);
  // The caret blinks: after more than 300 ms its colours swap.
  const int before = edit.caretLayer.fillColor;
  edit.Animate(301);
  EXPECT_NE(edit.caretLayer.fillColor, before);
}

}  // namespace
