// Text drawing of OBitmap through the platform's font service, styled by the
// program-wide textStyle.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "framework/bitmap.h"
#include "platform/font.h"

namespace {

// a * b / c, rounded half away from zero.
int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// The font for the current textStyle; reopened only when the style changes.
platform::Font* StyledFont() {
  static std::unique_ptr<platform::Font> font;
  static platform::FontSpec openSpec;
  static bool opened = false;
  platform::FontSpec wanted;
  wanted.family = std::string(textStyle.faceName, strnlen(textStyle.faceName, sizeof textStyle.faceName));
  // The height asked of the font is -MulDiv(pointSize, 96, 72), logical
  // inches being 96 pixels: a negative height (a positive point size) is the
  // em height; a positive one (a negative point size) is the whole cell,
  // ascent plus descent, fitted below.
  const int height = -MulDiv(textStyle.pointSize, 96, 72);
  wanted.pixelHeight = height < 0 ? -height : height;
  wanted.bold = (textStyle.styleFlags & TextStyle::kBold) != 0;
  wanted.italic = (textStyle.styleFlags & TextStyle::kItalic) != 0;
  wanted.underline = (textStyle.styleFlags & TextStyle::kUnderline) != 0;
  // The same em size asked as a cell height is another font.
  static int openHeight = 0;
  if (!opened || !(wanted == openSpec) || height != openHeight) {
    openHeight = height;
    font = platform::Font::Open(wanted);
    int cellWidth = 0, cellHeight = 0;
    if (font && height > 0) font->Measure("X", 1, &cellWidth, &cellHeight);
    if (height > 0 && cellHeight > height) {
      platform::FontSpec fitted = wanted;
      fitted.pixelHeight = std::max(1, height * height / cellHeight);
      font = platform::Font::Open(fitted);
    }
    openSpec = wanted;
    opened = true;
  }
  return font.get();
}

}  // namespace

void OBitmap::DrawText(const char* text, int x, int y) {
  platform::Font* font = StyledFont();
  if (!font || !image->pixels || !text) return;
  // Device coordinates: device row 0 is the spare row above the picture.
  font->Draw(text, static_cast<int>(std::strlen(text)), static_cast<std::uint32_t>(textStyle.textColor),
             static_cast<std::uint32_t>(textStyle.backColor), DeviceView(), x, y);
}

bool OBitmap::TextExtent(const char* text, int* width, int* height) {
  platform::Font* font = StyledFont();
  if (!font || !image->pixels || !text) return false;
  font->Measure(text, static_cast<int>(std::strlen(text)), width, height);
  return true;
}
