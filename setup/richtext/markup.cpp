/*
 * Sorts out which words of marked-up text are tags, so that RenderLine can apply them instead of
 * drawing them.
 */
#include "setup/richtext/markup.h"

#include <cstdlib>

#include "setup/richtext/scroll_text.h"

namespace markup {

bool ApplyStyleFlag(const std::string& tag, TextStyle* style) {
  if (tag == "~bold")
    style->styleFlags |= TextStyle::kBold;
  else if (tag == "~italic")
    style->styleFlags |= TextStyle::kItalic;
  else if (tag == "~underline")
    style->styleFlags |= TextStyle::kUnderline;
  else if (tag == "~normal")
    style->styleFlags &= ~(TextStyle::kBold | TextStyle::kItalic | TextStyle::kUnderline);
  else
    return false;
  return true;
}

int FontSizeOf(const std::string& word) {
  // "~font_size_24" leaves "24" and gives 24; a bare prefix or a tail without digits gives 0.
  return word.size() > 11 ? static_cast<int>(std::atol(word.c_str() + 11)) : 0;
}

int PicturePrefix(const std::string& word, const char* centerPrefix, int* placement) {
  // The comma stores the placement, then returns the length; without a match the placement stays
  // untouched.
  if (Contains(word, "~pic_up_")) return *placement = Up, 8;
  if (Contains(word, "~pic_down_")) return *placement = Down, 10;
  if (Contains(word, centerPrefix)) return *placement = CenterPlacement, 12;
  return 0;
}

}  // namespace markup
