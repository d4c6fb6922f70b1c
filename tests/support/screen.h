#pragma once
#include <cstdint>
#include <string>

#include "tests/support/ppm.h"

// The whole screen of an X display read back with XGetImage.
bool ReadScreen(const std::string& displayName, PpmImage* image);
// Destroys every top-level window of that class (as another program may);
// returns how many there were.
int DestroyWindowsOfClass(const std::string& displayName, const std::string& className);
// The keyboard focus of the display, and setting it. kPointerRoot is the
// focus that follows the pointer (X's PointerRoot).
constexpr unsigned long kPointerRoot = 1;
unsigned long KeyboardFocusOf(const std::string& displayName);
void SetKeyboardFocusOf(const std::string& displayName, unsigned long window);
