#pragma once

#include <string>

// Reads a pencil named on a command line: "graphite" (type 0), "random"
// (type 2, a colour per picture) or six hexadecimal digits RRGGBB (type 1 in
// that colour). False, with nothing changed, for anything else.
bool ParsePencilOption(const std::string& text, int* pencilType, int* pencilColor);
