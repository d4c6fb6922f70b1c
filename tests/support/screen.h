#pragma once
#include <cstdint>
#include <string>

#include "tests/support/ppm.h"

// The whole screen of an X display read back with XGetImage.
bool ReadScreen(const std::string& displayName, PpmImage* image);
// Saves an image as a binary PPM for a person to look at.
bool WritePpm(const std::string& path, const PpmImage& image);
