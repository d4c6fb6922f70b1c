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
  platform::FontSpec spec;
  spec.family = std::string(textStyle.faceName, strnlen(textStyle.faceName, sizeof textStyle.faceName));
  // Logical inches are 96 pixels: MulDiv(pointSize, 96, 72), rounded.
  spec.pixelHeight = static_cast<int>((static_cast<long long>(textStyle.pointSize) * 96 + 36) / 72);
  spec.bold = (textStyle.styleFlags & 1) != 0;
  spec.italic = (textStyle.styleFlags & 2) != 0;
  spec.underline = (textStyle.styleFlags & 4) != 0;
  if (!opened || spec.family != openSpec.family || spec.pixelHeight != openSpec.pixelHeight ||
      spec.bold != openSpec.bold || spec.italic != openSpec.italic || spec.underline != openSpec.underline) {
    font = platform::Font::Open(spec);
    openSpec = spec;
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
