// Text drawing of OBitmap through the platform's font service, styled by the
// program-wide textStyle.
#include <cstring>
#include <memory>
#include <string>

#include "framework/bitmap.h"
#include "platform/font.h"

namespace {

// The font for the current textStyle; reopened only when the style changes.
platform::Font* StyledFont() {
  static std::unique_ptr<platform::Font> font;
  static platform::FontSpec openSpec;
  static bool opened = false;
  platform::FontSpec wanted;
  wanted.family = std::string(textStyle.faceName, strnlen(textStyle.faceName, sizeof textStyle.faceName));
  // Logical inches are 96 pixels: MulDiv(pointSize, 96, 72), rounded.
  wanted.pixelHeight = static_cast<int>((static_cast<long long>(textStyle.pointSize) * 96 + 36) / 72);
  wanted.bold = (textStyle.styleFlags & 1) != 0;
  wanted.italic = (textStyle.styleFlags & 2) != 0;
  wanted.underline = (textStyle.styleFlags & 4) != 0;
  if (!opened || !(wanted == openSpec)) {
    font = platform::Font::Open(wanted);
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
