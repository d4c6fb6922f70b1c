#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A binary PPM (P6) or PGM (P5) read as 0xRRGGBB pixels, row 0 on top.
struct PpmImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
bool ReadPpm(const std::string& path, PpmImage* image);
