/*
 * Draws laid-out lines of marked-up text into a single bitmap, the clip's frame. Render goes down
 * the lines, and RenderLine splits each one at its blanks, so that a word either changes the
 * running style or is drawn and moves the pen right. The styles and the shadow switch carry over
 * from line to line. Text is measured and drawn through the program-wide textStyle, which has to
 * be set before each such call.
 */
#include "setup/richtext/scroll_text.h"

#include <algorithm>
#include <cstring>

#include "setup/richtext/markup.h"

namespace {

TextStyle DefaultStyle() {
  TextStyle s;
  s.textColor = 0x004129;
  s.backColor = 0xFFFFFF;
  s.styleFlags = TextStyle::kBold;
  s.pointSize = 16;
  std::strcpy(s.faceName, "Arial");
  return s;
}

}  // namespace

AScrollText::AScrollText(const TextStyle* style, int px, int py, int w, int h, const std::string& text, int mode,
                         bool shadowOn, int shadowColor)
    : baseStyle(style ? *style : DefaultStyle()) {
  stopped = true;
  x = px;
  y = py;
  width = w;
  height = h;
  shadowStyle = baseStyle;
  shadowStyle.textColor = shadowColor;
  bitmap = new OBitmap;  // NOLINT(cppcoreguidelines-owning-memory): the clip's frame (AddFrame below)
  bitmap->Create(w, h, baseStyle.backColor);
  textStyle = baseStyle;
  AddFrame(bitmap);
  shadowDx = shadowDy = 2;
  shadow = shadowOn;
  // Empty text leaves a plain background; Render needs the bitmap, so this comes after its
  // creation.
  if (!text.empty()) {
    Layout(text, mode);
    Render();
  }
}

AScrollText::~AScrollText() {
  // The map holds plain pointers, so the pictures listed here are freed by this list alone.
  ownedPictures.clear();
  lines.clear();
  pictures.clear();
}

void AScrollText::Measure(const std::string& text, const TextStyle& style, int* w, int* h) {
  textStyle = style;
  *w = *h = 0;
  bitmap->TextExtent(text.c_str(), w, h);
}

void AScrollText::FillBackground() {
  bitmap->fillColor = baseStyle.backColor;
  bitmap->Fill();
}

void AScrollText::Clear() {
  FillBackground();
  lines.clear();
  pictures.clear();
  ownedPictures.clear();
}

void AScrollText::Render() {
  FillBackground();
  // Tags change these members while drawing; without the restore below, a second Render would
  // start in the style the first one ended with.
  const TextStyle savedBase = baseStyle, savedShadow = shadowStyle;
  const bool savedShadowOn = shadow;
  if (lines.empty()) return;
  const int back = baseStyle.backColor;
  bitmap->fillColor = back;
  bitmap->SetColorKey(back);
  int top = 0;
  for (const AScrollString& line : lines) {
    RenderLine(line, top, back);
    top += line.height + 2;
    // Lines of height 20 start at 0, 22 and 44; in a clip 40 high the third is skipped, while the
    // second is drawn though it reaches past the bottom.
    if (top > height) break;
  }
  bitmap->SetColorKey(back);
  drawnVisible = false;
  baseStyle = savedBase;
  shadowStyle = savedShadow;
  shadow = savedShadowOn;
}

int AScrollText::LineStart(const AScrollString& line, int* blank) {
  int h;
  Measure(" ", baseStyle, blank, &h);
  int start = 0;
  switch (line.align) {
    case Right:
    // A line wider than the clip starts at the left edge, so its beginning stays visible.
    case RightNoWrap: start = std::max(0, width - line.width); break;
    case Center: start = (width - line.width) / 2; break;
    case Justify:
      if (!line.lastInParagraph) {
        int count = 0;
        // A tag or tab takes back one blank, as no gap is drawn after it. "a ~bold b c" has 3
        // blanks and 1 tag, so 2 gaps; with 30 pixels to spare each grows by 15.
        for (char c : line.text) count += c == ' ' ? 1 : (c == '~' || c == '\t') ? -1 : 0;
        if (count != 0) *blank += (width - line.width) / count;
      }
      break;
    default: break;
  }
  return start + line.indent;
}

void AScrollText::RenderLine(const AScrollString& line, int top, int back) {
  int blank;
  int left = LineStart(line, &blank);
  std::size_t at = 0;
  for (bool more = true; more;) {
    const std::size_t end = line.text.find(' ', at);
    more = end != std::string::npos;
    const std::string word = line.text.substr(at, more ? end - at : std::string::npos);
    at = end + 1;
    int placement = Up;
    if (word == "~shadow") {
      shadow = !shadow;
    } else if (markup::ApplyStyleFlag(word, &baseStyle)) {
      // The shadow takes the same flags and size, so that its letters keep the shape of the word
      // above it.
      markup::ApplyStyleFlag(word, &shadowStyle);
    } else if (markup::Contains(word, markup::kFontSize)) {
      if (const int size = markup::FontSizeOf(word)) baseStyle.pointSize = shadowStyle.pointSize = size;
    } else if (word == "\t") {
      int w, h;
      Measure(" ", baseStyle, &w, &h);
      // A tab is five plain blanks in the current style, not the widened blank of a justified
      // line.
      left += 5 * w;
    } else if (const int prefix = markup::PicturePrefix(word, "~pic_center", &placement)) {
      auto found = pictures.find(word.size() > static_cast<std::size_t>(prefix) ? word.substr(prefix) : "");
      // An unknown picture name draws nothing and takes no room, not even a blank.
      if (found != pictures.end()) left += DrawPicture(line, *found->second, left, top) + blank;
    } else {
      left += DrawWord(line, word, left, top, back) + blank;
    }
  }
}

int AScrollText::DrawPicture(const AScrollString& line, const OBitmap& picture, int left, int top) {
  int v = 0;
  if (line.pictureShorter && line.placement == Down) v = line.height - picture.Height();
  if (line.pictureShorter && line.placement == CenterPlacement) v = (line.height - picture.Height()) / 2;
  bitmap->Draw(&picture, left, top + v);
  return picture.Width();
}

int AScrollText::DrawWord(const AScrollString& line, const std::string& word, int left, int top, int back) {
  int w, h;
  Measure(word, baseStyle, &w, &h);
  int v = 0;
  // The counterpart of DrawPicture: here the text moves within the line, and only when the picture
  // is not the shorter one.
  if (!line.pictureShorter && line.placement == Down) v = line.height - h;
  if (!line.pictureShorter && line.placement == CenterPlacement) v = (line.height - h) / 2;
  if (!shadow) {
    textStyle = baseStyle;
    bitmap->DrawText(word.c_str(), left, top + v);
    return w;
  }
  textStyle = shadowStyle;
  bitmap->DrawText(word.c_str(), left + shadowDx, top + shadowDy + v);
  // Through a keyed bitmap, so the word's opaque cell leaves the shadow alone.
  OBitmap over;
  over.Create(shadowDx + w + 2, shadowDy + h + 2, back);
  textStyle = baseStyle;
  over.DrawText(word.c_str(), 0, 0);
  over.SetColorKey(back);
  bitmap->Draw(&over, left, top + v);
  // The shadow's offset is left out, so words are spaced alike with and without it.
  return w;
}
