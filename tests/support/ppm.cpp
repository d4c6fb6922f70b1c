/*
 * Reads binary PPM and PGM images into packed 0xRRGGBB pixels and measures how far two such
 * colours differ. The header is parsed first and picks three samples a pixel or one; input that
 * ends early fails the read after the image has already been resized.
 */
#include "tests/support/ppm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int distance = 0;
  for (int shift : {16, 8, 0})
    distance =
        std::max(distance, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return distance;
}

bool ReadPpm(const std::string& path, PpmImage* image) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char magic[3] = {};
  int maxval = 0;
  bool ok = std::fscanf(f, "%2s %d %d %d", magic, &image->width, &image->height, &maxval) == 4 && maxval == 255;
  // Consumes the single byte between maxval and the samples; left unread, it would shift every
  // sample by one.
  std::fgetc(f);
  const bool colour = magic[1] == '6';
  ok = ok && (colour || magic[1] == '5');
  if (ok) {
    image->pixels.resize(static_cast<std::size_t>(image->width) * image->height);
    for (auto& p : image->pixels) {
      unsigned char c[3];
      if (std::fread(c, 1, colour ? 3 : 1, f) != (colour ? 3u : 1u)) {
        ok = false;
        break;
      }
      if (!colour) c[1] = c[2] = c[0];
      p = (static_cast<std::uint32_t>(c[0]) << 16) | (c[1] << 8) | c[2];
    }
  }
  std::fclose(f);
  return ok;
}
