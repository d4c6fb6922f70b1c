/*
 * Accepts two names or six hex digits, writing the outputs only once the text has passed.
 */
#include "renderer/pencil_option.h"

#include <cctype>

bool ParsePencilOption(const std::string& text, int* pencilType, int* pencilColor) {
  if (text == "graphite" || text == "random") {
    *pencilType = text == "graphite" ? 0 : 2;
    *pencilColor = 0;
    return true;
  }
  if (text.size() != 6) return false;
  // Checking each digit first keeps std::stoul from throwing; "0000FF" gives 255.
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  *pencilType = 1;
  *pencilColor = static_cast<int>(std::stoul(text, nullptr, 16));
  return true;
}
