// The tags of the rich-text markup.
#pragma once

#include <string>

#include "framework/bitmap.h"

namespace markup {

constexpr char kFontSize[] = "~font_size_";  // prefix, 11 characters
constexpr char kAddJpeg[] = "~add_jpeg_";    // prefix, 10 characters
constexpr char kAddClip[] = "~add_clip_";    // prefix, 10 characters

inline bool Contains(const std::string& word, const char* prefix) { return word.find(prefix) != std::string::npos; }

// Applies a style tag ("~bold", "~italic", "~underline", "~normal", given
// without their blank) to a style; false for any other word.
bool ApplyStyleFlag(const std::string& tag, TextStyle* style);
// The size a font-size word sets: its first 11 characters dropped, the rest
// read as a decimal number (0: no change).
int FontSizeOf(const std::string& word);
// The prefix length of a picture reference in `word`, 0 when it has none.
// `centerPrefix` is the prefix the reference uses for centred pictures.
int PicturePrefix(const std::string& word, const char* centerPrefix, int* placement);

}  // namespace markup
