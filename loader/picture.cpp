#include "loader/picture.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/font.h"

namespace {

std::uint32_t U32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8) |
         (static_cast<std::uint8_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

}  // namespace

bool LoadBmp(const std::string& path, LoaderPicture* picture) {
  std::string b;
  if (!platform::ReadWholeFile(path, &b) || b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const std::uint32_t dataOffset = U32(b, 10), headerSize = U32(b, 14);
  if (headerSize < 40 || 14 + headerSize > b.size()) return false;
  const int width = static_cast<int>(U32(b, 18));
  const int rawHeight = static_cast<int>(U32(b, 22));
  const int bits = U16(b, 28);
  const std::uint32_t compression = U32(b, 30);
  const bool bottomUp = rawHeight > 0;
  const int height = bottomUp ? rawHeight : -rawHeight;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  if (dataOffset > b.size() || b.size() - dataOffset < stride * height) return false;
  std::uint32_t colors = bits <= 8 ? U32(b, 46) : 0;
  if (bits <= 8 && (colors == 0 || colors > (1u << bits))) colors = 1u << bits;
  const std::size_t palette = 14 + headerSize;
  if (bits <= 8 && palette + 4 * colors > dataOffset) return false;
  picture->width = width;
  picture->height = height;
  picture->pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = dataOffset + stride * (bottomUp ? height - 1 - y : y);
    std::uint8_t* out = &picture->pixels[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x, out += 3) {
      if (bits >= 24) {
        std::memcpy(out, &b[row + static_cast<std::size_t>(x) * (bits / 8)], 3);
      } else {
        const std::size_t bit = static_cast<std::size_t>(x) * bits;
        const int byte = static_cast<std::uint8_t>(b[row + bit / 8]);
        const int index = (byte >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        if (static_cast<std::uint32_t>(index) < colors) std::memcpy(out, &b[palette + 4 * index], 3);
      }
    }
  }
  return true;
}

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
  if (auto font = platform::Font::Open(wanted)) {
    platform::PixelView view{p.pixels.data(), p.width * 3, p.width, p.height};
    for (const auto& [text, y] : {std::make_pair("Velloria", 14), std::make_pair("Grafitel", 38)}) {
      int w, h;
      font->Measure(text, 8, &w, &h);
      font->Draw(text, 8, 0x3A3633, 0xE4D5C2, view, (p.width - w) / 2, y);
    }
  }
  return p;
}

std::vector<std::uint8_t> Stretch(const LoaderPicture& picture, int width, int height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 3, 0);
  if (picture.Empty()) return out;
  for (int y = 0; y < height; ++y) {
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
