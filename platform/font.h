// Text drawn with FreeType from a face that fontconfig chooses by family
// name. Needs no display: both backends and the tools share it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

struct FontSpec {
  std::string family = "Arial";
  int pixelHeight = 13;  // em height in pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontSpec& o) const {
    return family == o.family && pixelHeight == o.pixelHeight && bold == o.bold && italic == o.italic &&
           underline == o.underline;
  }
};

constexpr std::uint32_t kNoBackground = 0xFFFFFFFFu;

class Font {
 public:
  // nullptr when no face at all can be found.
  static std::unique_ptr<Font> Open(const FontSpec& wanted);
  virtual ~Font() = default;
  // Size of the text cell: advance width by ascent + descent.
  virtual void Measure(const char* text, int length, int* width, int* height) = 0;
  // Paints the cell in `backColor` (kNoBackground: leaves it) and the glyphs
  // antialiased in `textColor`, with the cell's top-left corner at (x, y);
  // clipped to the view.
  virtual void Draw(const char* text, int length, std::uint32_t textColor, std::uint32_t backColor,
                    const PixelView& target, int x, int y) = 0;
};

}  // namespace platform
