#pragma once
#include <cstdint>
#include <string>

#include "tests/support/ppm.h"

// The whole screen of an X display read back with XGetImage.
bool ReadScreen(const std::string& displayName, PpmImage* image);
