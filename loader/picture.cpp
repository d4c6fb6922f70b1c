/*
 * Builds the built-in preview picture and scales pictures to a window's size. Both work on tightly
 * packed rows of three bytes a pixel, blue first, so offsets are (y * width + x) * 3.
 */
#include "loader/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"

LoaderPicture DefaultPreviewPicture() {
  LoaderPicture p;
  p.width = 152;
  p.height = 112;
  p.pixels.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  for (std::size_t i = 0; i < p.pixels.size(); i += 3) {
    p.pixels[i] = 0xC2;
    p.pixels[i + 1] = 0xD5;
    p.pixels[i + 2] = 0xE4;
  }
  // A few pencil hatchings, then the name.
  for (int k = 0; k < 14; ++k)
    for (int t = 0; t < 40; ++t) {
      // Fourteen strokes, 8 pixels apart, each going down two rows for every column; k % 3
      // staggers their tops. The farthest pixel is x = 20 + 104 + 19 = 143.
      const int x = 20 + k * 8 + t / 2, y = 70 + t - k % 3;
      if (x < p.width && y < p.height) {
        std::uint8_t* px = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 3];
        px[0] = px[0] * 3 / 5;
        px[1] = px[1] * 3 / 5;
        px[2] = px[2] * 3 / 5;
      }
    }
  platform::FontSpec wanted;
  wanted.family = "Liberation Serif";
  wanted.italic = true;
  wanted.pixelHeight = 20;
  // Without a font the picture keeps its paper and hatching, only the names are missing.
  if (auto font = platform::Font::Open(wanted)) {
    platform::PixelView view{p.pixels.data(), p.width * 3, p.width, p.height};
    for (const auto& [text, y] : {std::make_pair("Velloria", 14), std::make_pair("Grafitel", 38)}) {
      int w, h;
      font->Measure(text, 8, &w, &h);
      // 0xE4D5C2 is the paper colour again, here with red in the high byte.
      font->Draw(text, 8, 0x3A3633, 0xE4D5C2, view, (p.width - w) / 2, y);
    }
  }
  return p;
}

std::vector<std::uint8_t> Stretch(const LoaderPicture& picture, int width, int height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 3, 0);
  if (picture.Empty()) return out;
  for (int y = 0; y < height; ++y) {
    // Rounds down, so sy stays below picture.height: 112 rows shown in 56 take rows 0, 2, up to
    // 110.
    const int sy = static_cast<int>(static_cast<long long>(y) * picture.height / height);
    const std::uint8_t* in = &picture.pixels[static_cast<std::size_t>(sy) * picture.width * 3];
    std::uint8_t* row = &out[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x) * picture.width / width);
      std::memcpy(row + 3 * x, in + 3 * sx, 3);
    }
  }
  return out;
}
