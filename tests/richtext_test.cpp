// The rich-text view, measured and drawn with the real font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/clip_writer.h"
#include "platform/headless/headless_display.h"
#include "setup/richtext/scroll_text.h"
#include "tests/support/paths.h"

namespace {

// Black on white by default, so the render tests can tell ink from background by looking at the
// low colour byte alone.
TextStyle Plain(int color = 0x000000, int back = 0xFFFFFF) {
  TextStyle s;
  s.textColor = color;
  s.backColor = back;
  s.pointSize = 10;
  return s;
}

// Measuring goes through the global textStyle, so it is set before TextExtent and stays changed
// afterwards. The 1 x 1 bitmap is there only to call the measurement on; nothing is drawn.
std::pair<int, int> Extent(const std::string& text, const TextStyle& style = Plain()) {
  OBitmap b(1, 1);
  textStyle = style;
  int w = 0, h = 0;
  b.TextExtent(text.c_str(), &w, &h);
  return {w, h};
}
int Width(const std::string& text) { return Extent(text).first; }
int Height(const std::string& text) { return Extent(text).second; }

// A clip of one w x h picture, for registration by "~add_clip_".
std::string PictureClip(const std::string& name, int w, int h, int color) {
  OBitmap picture;
  picture.Create(w, h, color);
  OClipWriter writer;
  writer.AddRawImage(picture, false);
  const std::string path = ScratchDir() + "/" + name + ".clp";
  writer.Save(path);
  return path;
}

std::vector<std::string> Texts(const AScrollText& view) {
  std::vector<std::string> out;
  for (const AScrollString& l : view.lines) out.push_back(l.text);
  return out;
}

TEST(RichTextLayout, LinesFromMarkup) {
  const TextStyle style = Plain();
  const std::string wide = "Supercalifragilisticexpialidocious";
  struct Case {
    const char* name;
    std::string text;
    int width, mode;
    std::vector<std::string> lines;
  };
  // A blank ends a word and is dropped from the end of a line's text. A newline does not end a
  // word, so in "aa bb\ncc" the pending "bb" vanishes, while "cc" at the very end of the text is
  // kept. A tag counts only as a whole word, which is why "~boldx" stays as text.
  const Case cases[] = {
      {"empty text", "", 200, Left, {""}},
      {"no wrap keeps one line", "aa bb cc dd ee ff gg hh", 30, LeftNoWrap, {"aa bb cc dd ee ff gg hh"}},
      {"wide word at the start", wide + " aa", 60, Left, {wide, "aa"}},
      {"wide word in the middle", "aa " + wide + " bb", 60, Left, {"aa", wide, "bb"}},
      {"tags run together are text", "~boldx ~BOLD y", 300, Left, {"~boldx ~BOLD y"}},
      {"last word without a blank is lost", "aa bb\ncc", 300, Left, {"aa", "cc"}},
      {"blank before the newline keeps it", "aa bb \ncc", 300, Left, {"aa bb", "cc"}},
      {"alignment tags are removed", "~center aa", 300, Left, {"aa"}},
      {"unknown picture becomes visible text", "~pic_up_nothing x", 300, Left, {" NO_SUCH_PICTURE x"}},
      {"text ending in a newline gets an empty last line", "aa \n", 300, Left, {"aa", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is built with empty text so that Layout alone decides the lines and can be given a
    // different mode for each case.
    AScrollText view(&style, 0, 0, c.width, 100, "", Left, false, 0);
    view.Layout(c.text, c.mode);
    EXPECT_EQ(Texts(view), c.lines);
    EXPECT_TRUE(view.lines.back().lastInParagraph);
  }
}

TEST(RichTextLayout, EmptyTextLineHasTheHeightOfABlank) {
  const TextStyle style = Plain();
  AScrollText view(&style, 0, 0, 200, 100, "", Left, false, 0);
  view.Layout("", Left);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0].height, Height(" "));
}

TEST(RichTextLayout, WideWordLineAndTabs) {
  const TextStyle style = Plain();
  AScrollText view(&style, 0, 0, 200, 100, "", Left, false, 0);
  view.Layout("\tx", Left);
  ASSERT_EQ(view.lines.size(), 1u);
  EXPECT_EQ(view.lines[0].text, "\t x");
  // The tab becomes a word of its own, and together with the blank put after it measures five
  // blanks. The width also counts the blank after "x", although the text no longer shows it.
  EXPECT_EQ(view.lines[0].width, 5 * Width(" ") + Width("x "));
  const std::string wide = "Supercalifragilisticexpialidocious";
  // A second Layout on the same view replaces the earlier lines, so the count of three holds only
  // this text.
  view.Layout("aa " + wide + " bb", Left);
  ASSERT_EQ(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[1].width, Width(wide + " "));
  EXPECT_TRUE(view.lines[0].startsParagraph);
  // A line made by wrapping continues its paragraph; only the first one is marked as the start.
  EXPECT_FALSE(view.lines[1].startsParagraph);
}

TEST(RichTextLayout, PicturesLeadOverhangAndWrap) {
  const TextStyle style = Plain();
  const std::string clip40 = PictureClip("forty", 40, 30, 0x00FF00);
  const std::string clip300 = PictureClip("wide", 300, 10, 0x0000FF);
  AScrollText view(&style, 0, 0, 200, 400, "", Left, false, 0);
  // A leading picture: its own text and the next lines start at 45.
  std::string words;
  for (int i = 0; i < 30; ++i) words += "word ";
  view.Layout("~add_clip_p40_" + clip40 + " ~pic_up_p40 " + words, Left);
  ASSERT_GE(view.lines.size(), 2u);
  EXPECT_EQ(view.lines[0].indent, 0);
  EXPECT_EQ(view.lines[1].indent, 45);
  EXPECT_EQ(view.lines[0].height, Height("~pic_up_p40 ")) << "a leading picture does not raise its line";
  // Registration twice keeps the first picture.
  view.Layout("~add_clip_p40_" + clip300 + " ~pic_up_p40 ", Left);
  // Had the second registration won, the width would be 300.
  EXPECT_EQ(view.pictures["p40"]->Width(), 40);
  // A picture that does not fit after text starts the next line and leads it there.
  view.Layout(words.substr(0, 150) + "~pic_down_p40 z", Left);
  bool found = false;
  // The tag stays in the line's text, so a line led by the picture begins with it. Index 0 does
  // not count, since the picture has to have moved below the words.
  for (std::size_t i = 0; i < view.lines.size(); ++i)
    if (view.lines[i].text.rfind("~pic_down_p40", 0) == 0) found = i > 0;
  EXPECT_TRUE(found);
  // Wider than the view: placed anyway, overhanging; the next word goes below.
  view.Layout("~add_clip_w_" + clip300 + " ~pic_up_w x", Left);
  EXPECT_EQ(Texts(view), (std::vector<std::string>{"~pic_up_w", "x"}));
  // The picture's 300 pixels plus the gap of 5, in a view of 200.
  EXPECT_EQ(view.lines[0].width, 305);
  // Missing files register a red 10 x 10 square; a name without a path registers nothing.
  view.Layout("~add_jpeg_red_/nonexistent.jpg ~add_jpeg_nopath ~pic_up_nopath ", Left);
  EXPECT_EQ(view.pictures["red"]->Width(), 10);
  EXPECT_EQ(view.pictures["red"]->PixelAt(5, 5), 0xFF0000);
  EXPECT_EQ(view.lines[0].text, " NO_SUCH_PICTURE");
}

TEST(RichTextLayout, PictureAsWideAsTheViewStillMakesProgress) {
  const TextStyle style = Plain();
  // With its gap the picture takes 198 + 5 = 203 of 200 pixels, so an indent beside it would leave
  // no room for any word.
  const std::string clip = PictureClip("full", 198, 20, 0x00FF00);
  AScrollText view(&style, 0, 0, 200, 400, "", Left, false, 0);
  view.Layout("~add_clip_f_" + clip + " ~pic_up_f aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp", Left);
  // Sixteen words follow the picture, so even one word per line gives 17 lines. A higher count
  // would mean lines were added without using up text.
  ASSERT_LT(view.lines.size(), 20u);
  // The last line lies below the picture and is back at the left edge.
  EXPECT_EQ(view.lines.back().indent, 0);
}

TEST(RichTextLayout, AnEmptyLineTakesItsFirstWordOrPictureSoLayoutEnds) {
  const TextStyle style = Plain();
  const std::string clip40 = PictureClip("lead40", 40, 30, 0x00FF00);
  const std::string clip70 = PictureClip("pic70", 70, 10, 0x0000FF);
  // Narrower than the view, wider than what the 45-pixel indent leaves of it.
  std::string word70 = "m";
  while (Width(word70 + " ") <= 60) word70 += "m";
  ASSERT_LE(Width(word70 + " "), 100);
  const std::string lead = "~add_clip_p_" + clip40 + " ~add_clip_q_" + clip70 + " ~pic_up_p ";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a word after a leading picture", lead + word70 + " aa", {"~pic_up_p", word70, "aa"}},
      {"a picture after a leading picture", lead + "~pic_up_q aa", {"~pic_up_p", "~pic_up_q", "aa"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AScrollText view(&style, 0, 0, 100, 200, "", Left, false, 0);
    view.Layout(c.text, Left);
    EXPECT_EQ(Texts(view), c.lines);
    if (view.lines.size() > 1) {
      // The word keeps the indent and overhangs the right edge instead of moving below the
      // picture. An empty line that refused it would be followed by another empty line without
      // end.
      EXPECT_EQ(view.lines[1].indent, 45);
    }
  }
  // No width at all lays nothing out.
  for (const int width : {0, -5}) {
    AScrollText view(&style, 0, 0, width, 100, "", Left, false, 0);
    view.Layout("aa bb ~pic_up_p cc", Left);
    // Unlike empty text in a view with width, which yields one empty line, this yields none.
    EXPECT_TRUE(view.lines.empty()) << width;
  }
}

TEST(RichTextLayout, PictureFromADeviceIsTheRedSquare) {
  const TextStyle style = Plain();
  AScrollText view(&style, 0, 0, 200, 100, "", Left, false, 0);
  // The device can be opened but never reaches an end, so reading it like an ordinary file would
  // not finish.
  view.Layout("~add_clip_x_/dev/zero ~pic_up_x ", Left);
  ASSERT_EQ(view.pictures.count("x"), 1u);
  EXPECT_EQ(view.pictures["x"]->Width(), 10);
  EXPECT_EQ(view.pictures["x"]->PixelAt(5, 5), 0xFF0000);
}

TEST(RichTextRender, BackgroundKeyedAfterLinesAndShadowOffset) {
  TextStyle style = Plain(0x450200, 0xE4D5C2);
  style.pointSize = 20;
  style.styleFlags = 1;
  AScrollText view(&style, 0, 0, 120, 40, "", Left, false, 0);
  // Before any line: the whole bitmap opaque in the background colour.
  EXPECT_EQ(view.bitmap->colorKey, -1);
  view.shadow = true;
  view.shadowStyle.textColor = 0xC8B4AA;
  view.Layout("I", Left);
  view.Render();
  // Render makes the background colour the key, where -1 stood for no key before.
  EXPECT_EQ(view.bitmap->colorKey, 0xE4D5C2);
  // The shadow's pixels appear two right and two down of the word's.
  int word = 0, shadowed = 0;
  // The loops stop two short of the 120 x 40 bitmap so that the shifted lookup stays inside it.
  for (int y = 0; y < 38; ++y)
    for (int x = 0; x < 118; ++x) {
      if (view.bitmap->PixelAt(x, y) == 0x450200) {
        ++word;
        const int below = view.bitmap->PixelAt(x + 2, y + 2);
        shadowed += below != 0xE4D5C2;  // shadow, the word itself, or their blended edge
      }
    }
  // Without some pixels of the word, the equality below would hold for an empty picture.
  EXPECT_GT(word, 3);
  EXPECT_EQ(shadowed, word);
  bool shadowVisible = false;
  // The count above can be met by the word's own pixels, so the pure shadow colour is looked for
  // separately.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) shadowVisible = shadowVisible || view.bitmap->PixelAt(x, y) == 0xC8B4AA;
  EXPECT_TRUE(shadowVisible) << "the word's own cell must not cover its shadow";
}

TEST(RichTextRender, JustifyCentreAndRepeatableRenders) {
  const TextStyle style = Plain();
  AScrollText view(&style, 0, 0, 150, 200, "", Left, false, 0);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "ab ";
  // The tag sets the alignment of the paragraph even though Layout is called with Left.
  view.Layout("~justify " + text, Left);
  ASSERT_GE(view.lines.size(), 3u);
  view.Render();
  // Finds the top of a line by adding up the heights before it plus 2 pixels of spacing for each,
  // then returns the last dark column in its rows, or -1 if the line shows no ink.
  auto rightmost = [&](int line) {
    int y0 = 0;
    for (int i = 0; i < line; ++i) y0 += view.lines[i].height + 2;
    int right = -1;
    for (int y = y0; y < y0 + view.lines[line].height; ++y)
      for (int x = 0; x < 150; ++x)
        if ((view.bitmap->PixelAt(x, y) & 0xFF) < 128) right = std::max(right, x);
    return right;
  };
  // Justified lines end within a blank and the rounding of the widened blanks of the edge.
  const int slack = Width(" ") + 8;
  EXPECT_GT(rightmost(0), 150 - slack);
  EXPECT_GT(rightmost(1), 150 - slack);
  EXPECT_LT(rightmost(static_cast<int>(view.lines.size()) - 1), 100) << "the paragraph's last line keeps its spacing";
  // The same lines drawn again give the same picture.
  OBitmap first;
  first.Share(view.bitmap);
  std::vector<std::uint8_t> before(first.Pixels(), first.Pixels() + first.Pitch() * 201);
  // The bytes compared were copied before this call, because it draws into the view's bitmap
  // again. Blending over the old picture or widening the blanks a second time would make them
  // differ.
  view.Render();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), view.bitmap->Pixels()));
  // A centred line wider than the view starts left of it and is cut on both sides.
  AScrollText narrow(&style, 0, 0, 40, 30, "", Left, false, 0);
  narrow.Layout("MMMMMMMMMMMM", LeftNoWrap);
  // The alignment is changed on the finished line, since Render reads it from there; the no-wrap
  // mode has kept the text in one piece.
  narrow.lines[0].align = Center;
  narrow.Render();
  // Ink is counted in the four columns at each edge, 0 to 3 and 39 down to 36, so a narrow gap
  // beside a letter does not matter.
  int dark0 = 0, dark39 = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 4; ++x) {
      dark0 += (narrow.bitmap->PixelAt(x, y) & 0xFF) < 128;
      dark39 += (narrow.bitmap->PixelAt(39 - x, y) & 0xFF) < 128;
    }
  EXPECT_GT(dark0, 0);
  EXPECT_GT(dark39, 0);
}

}  // namespace
