#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A binary PPM (P6) or PGM (P5) read as 0xRRGGBB pixels, row 0 on top.
struct PpmImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
// How far two 0xRRGGBB colours are apart, in their most distant channel.
int ChannelDistance(std::uint32_t a, std::uint32_t b);
bool ReadPpm(const std::string& path, PpmImage* image);
