// AScrollText: a clip that shows a block of marked-up text (styles, sizes,
// alignment, a drop shadow, pictures set into the text), laid out and
// drawn once into its one frame.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "framework/clip.h"

enum AlignMode { Left = 0, Justify = 1, Center = 2, LeftNoWrap = 3, Right = 4, RightNoWrap = 5 };
enum PicturePlacement { Up = 0, Down = 1, CenterPlacement = 2 };

struct AScrollString {
  std::string text;
  int width = 0;
  int height = 0;
  int align = Left;
  bool lastInParagraph = false;
  bool startsParagraph = false;
  int placement = Up;
  bool pictureShorter = false;
  int indent = 0;
};

class AScrollText : public OClip {
 public:
  // `style` null: bold 16-point Arial in 0x004129 on white.
  AScrollText(const TextStyle* style, int x, int y, int width, int height, const std::string& text, int mode,
              bool shadow, int shadowColor);
  ~AScrollText() override;

  void Layout(const std::string& text, int mode);
  void Render();
  void Clear();
  void FillBackground();

  OBitmap* bitmap = nullptr;
  TextStyle baseStyle;
  TextStyle shadowStyle;
  std::map<std::string, OBitmap*> pictures;
  std::vector<std::unique_ptr<OBitmap>> ownedPictures;
  std::vector<AScrollString> lines;
  bool shadow = false;
  int shadowDx = 2, shadowDy = 2;

 private:
  friend class ARichTextLayout;
  // Width and height of a text in `style` (through the program-wide textStyle).
  void Measure(const std::string& text, const TextStyle& style, int* w, int* h);
  // Where a line's first word goes, and the width of its blanks (widened
  // in a justified line).
  int LineStart(const AScrollString& line, int* blank);
  // Draws a line's words and pictures from its top at `top`; its tags
  // change the styles and the shadow for what follows.
  void RenderLine(const AScrollString& line, int top, int back);
  // Draw one picture or word at `left` on the line at `top`; each gives its width.
  int DrawPicture(const AScrollString& line, const OBitmap& picture, int left, int top);
  int DrawWord(const AScrollString& line, const std::string& word, int left, int top, int back);
  void Register(const std::string& word, bool fromClip);
};
