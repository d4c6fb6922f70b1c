// Windows and OS/2 bitmap files, read in order from the file and averaged
// down while they are read, so a large bitmap costs a few rows of memory.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

#include "loader/picture.h"
#include "platform/input_file.h"

namespace {

// Files and pictures beyond these are refused: the preview has no use for them.
constexpr std::uint64_t kLargestFile = 1ull << 30;
constexpr std::uint64_t kLargestArea = 1ull << 27;
constexpr int kLargestSide = 1 << 16;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

std::uint32_t U32(const std::uint8_t* b) {
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }

// One colour channel held under a bit mask, widened to 8 bits.
struct Channel {
  int shift = 0, bits = 0;
  explicit Channel(std::uint32_t mask = 0) {
    if (!mask) return;
    while (!(mask & 1)) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++bits;
  }
  std::uint8_t Of(std::uint32_t v) const {
    if (bits == 0) return 0;
    v = (v >> shift) & static_cast<std::uint32_t>((1ull << bits) - 1);
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    const std::uint32_t top = (1u << bits) - 1;
    return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
  }
};

struct Format {
  int width = 0, height = 0, bits = 0;
  bool bottomUp = true;
  std::uint32_t compression = kRgb;
  Channel red, green, blue;
  std::vector<std::uint8_t> palette;  // blue, green, red for each entry
  std::uint32_t dataOffset = 0;
  std::size_t Stride() const { return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4; }
  const std::uint8_t* Color(unsigned index) const {
    static const std::uint8_t kBlack[3] = {0, 0, 0};
    return 3 * static_cast<std::size_t>(index) + 3 <= palette.size() ? &palette[3 * static_cast<std::size_t>(index)]
                                                                     : kBlack;
  }
};

// Averages whole blocks of factor x factor source pixels into one; source
// rows arrive one by one in file order (from the bottom when bottomUp).
class Reducer {
 public:
  Reducer(const Format& f, int factor, LoaderPicture* out)
      : width_(f.width), height_(f.height), factor_(factor), bottomUp_(f.bottomUp), out_(out) {
    out->width = (f.width + factor - 1) / factor;
    out->height = (f.height + factor - 1) / factor;
    out->pixels.assign(static_cast<std::size_t>(out->width) * out->height * 3, 0);
    sums_.assign(static_cast<std::size_t>(out->width) * 3, 0);
  }
  int RowsDone() const { return done_; }
  // A source row of blue, green, red pixels.
  void Row(const std::uint8_t* bgr) {
    for (int x = 0; x < width_; ++x) {
      std::uint64_t* s = &sums_[static_cast<std::size_t>(x / factor_) * 3];
      s[0] += bgr[3 * x];
      s[1] += bgr[3 * x + 1];
      s[2] += bgr[3 * x + 2];
    }
    Advance();
  }
  // `count` rows of one colour (what a compressed bitmap leaves unset).
  void SameRows(int count, const std::uint8_t* bgr) {
    while (count > 0 && done_ < height_) {
      const int rows = std::min({count, factor_ - done_ % factor_, height_ - done_});
      for (int ox = 0; ox < out_->width; ++ox) {
        const std::uint64_t columns = static_cast<std::uint64_t>(std::min(factor_, width_ - ox * factor_));
        for (int c = 0; c < 3; ++c) sums_[3 * ox + c] += bgr[c] * columns * static_cast<std::uint64_t>(rows);
      }
      count -= rows;
      done_ += rows - 1;
      Advance();
    }
  }

 private:
  // Counts one more row; writes the output row once its block is complete.
  void Advance() {
    ++done_;
    const int block = (done_ - 1) / factor_;
    if (done_ % factor_ != 0 && done_ != height_) return;
    const int rows = done_ - block * factor_;
    const int outY = bottomUp_ ? out_->height - 1 - block : block;
    std::uint8_t* row = &out_->pixels[static_cast<std::size_t>(outY) * out_->width * 3];
    for (int ox = 0; ox < out_->width; ++ox) {
      const std::uint64_t n = static_cast<std::uint64_t>(std::min(factor_, width_ - ox * factor_)) * rows;
      for (int c = 0; c < 3; ++c) row[3 * ox + c] = static_cast<std::uint8_t>((sums_[3 * ox + c] + n / 2) / n);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
  }

  int width_, height_, factor_;
  bool bottomUp_;
  LoaderPicture* out_;
  std::vector<std::uint64_t> sums_;
  int done_ = 0;
};

bool Skip(platform::InputFile& in, std::uint64_t n) {
  std::uint8_t scrap[4096];
  for (; n > 0; n -= std::min<std::uint64_t>(n, sizeof scrap))
    if (!in.Read(scrap, static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scrap)))) return false;
  return true;
}

// Reads the headers, the bit fields and the palette, leaving the file at the pixels.
bool ReadFormat(platform::InputFile& in, Format* f) {
  std::uint8_t head[14 + 124 + 16] = {};
  if (!in.Read(head, 18) || head[0] != 'B' || head[1] != 'M') return false;
  f->dataOffset = U32(head + 10);
  const std::uint32_t headerSize = U32(head + 14);
  const bool core = headerSize == 12;
  if (!core && (headerSize < 16 || headerSize > 124)) return false;
  if (!in.Read(head + 18, headerSize - 4)) return false;
  std::uint32_t read = 14 + headerSize;
  int rawHeight;
  if (core) {
    f->width = U16(head + 18);
    rawHeight = U16(head + 20);
    f->bits = U16(head + 24);
  } else {
    f->width = static_cast<std::int32_t>(U32(head + 18));
    rawHeight = static_cast<std::int32_t>(U32(head + 22));
    f->bits = U16(head + 28);
    f->compression = headerSize >= 20 ? U32(head + 30) : kRgb;
    // OS/2 2.x headers number their compressions differently past RLE4.
    if (headerSize == 64 && f->compression > kRle4) return false;
  }
  f->bottomUp = rawHeight > 0;
  f->height = rawHeight == INT32_MIN ? 0 : std::abs(rawHeight);
  if (f->width <= 0 || f->height <= 0 || f->width > kLargestSide || f->height > kLargestSide ||
      static_cast<std::uint64_t>(f->width) * f->height > kLargestArea)
    return false;
  // Masks: inside a header of 52 bytes or more, else after a 40-byte one.
  std::uint32_t masks[3] = {0, 0, 0};
  const bool fields = f->compression == kBitFields || f->compression == kAlphaBitFields;
  if (fields) {
    if (headerSize < 52) {
      const std::uint32_t extra = f->compression == kAlphaBitFields ? 16 : 12;
      if (!in.Read(head + 14 + headerSize, extra)) return false;
      read += extra;
    }
    const std::uint32_t at = headerSize >= 52 ? 54 : 14 + headerSize;
    for (int i = 0; i < 3; ++i) masks[i] = U32(head + at + 4 * i);
  }
  switch (f->bits) {
    case 1:
    case 4:
    case 8:
      if (f->compression != kRgb && !(f->compression == kRle8 && f->bits == 8) &&
          !(f->compression == kRle4 && f->bits == 4))
        return false;
      break;
    case 16:
      if (f->compression == kRgb)
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
      else if (!fields)
        return false;
      break;
    case 24:
      if (f->compression != kRgb) return false;
      break;
    case 32:
      if (f->compression == kRgb)
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
      else if (!fields)
        return false;
      break;
    default: return false;
  }
  f->red = Channel(masks[0]);
  f->green = Channel(masks[1]);
  f->blue = Channel(masks[2]);
  if (f->dataOffset < read) return false;
  // The palette: what lies between the headers and the pixels, up to the
  // entries the depth can name (or the header counts).
  if (f->bits <= 8) {
    const int entrySize = core ? 3 : 4;
    std::uint32_t count = 1u << f->bits;
    const std::uint32_t used = !core && headerSize >= 36 ? U32(head + 46) : 0;
    if (used > 0 && used < count) count = used;
    count = std::min<std::uint32_t>(count, (f->dataOffset - read) / entrySize);
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(count) * entrySize);
    if (!in.Read(entries.data(), entries.size())) return false;
    read += static_cast<std::uint32_t>(entries.size());
    for (std::uint32_t i = 0; i < count; ++i)
      f->palette.insert(f->palette.end(), &entries[i * entrySize], &entries[i * entrySize] + 3);
  }
  return Skip(in, f->dataOffset - read);
}

// Uncompressed rows, each turned into blue, green, red.
bool ReadPlainRows(platform::InputFile& in, const Format& f, Reducer& reducer) {
  const std::size_t stride = f.Stride();
  if (in.Left() / stride < static_cast<std::uint64_t>(f.height)) return false;
  std::vector<std::uint8_t> raw(stride), bgr(static_cast<std::size_t>(f.width) * 3);
  for (int y = 0; y < f.height; ++y) {
    if (!in.Read(raw.data(), stride)) return false;
    std::uint8_t* out = bgr.data();
    if (f.bits == 24) {
      std::memcpy(out, raw.data(), bgr.size());
    } else if (f.bits == 16 || f.bits == 32) {
      const int bytes = f.bits / 8;
      for (int x = 0; x < f.width; ++x, out += 3) {
        const std::uint8_t* p = &raw[static_cast<std::size_t>(x) * bytes];
        const std::uint32_t v = bytes == 2 ? U16(p) : U32(p);
        out[0] = f.blue.Of(v);
        out[1] = f.green.Of(v);
        out[2] = f.red.Of(v);
      }
    } else {
      const int perByte = 8 / f.bits, mask = (1 << f.bits) - 1;
      for (int x = 0; x < f.width; ++x, out += 3) {
        const int shift = 8 - f.bits * (x % perByte + 1);
        std::memcpy(out, f.Color((raw[static_cast<std::size_t>(x / perByte)] >> shift) & mask), 3);
      }
    }
    reducer.Row(bgr.data());
  }
  return true;
}

// Run-length encoded rows of 8 or 4 bits; pixels the encoding skips keep
// the first palette colour. A stream that ends early leaves the rest so too.
bool ReadRleRows(platform::InputFile& in, const Format& f, Reducer& reducer) {
  const bool four = f.compression == kRle4;
  const std::uint8_t* background = f.Color(0);
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(f.width) * 3);
  auto clearRow = [&] {
    for (std::size_t i = 0; i < bgr.size(); i += 3) std::memcpy(&bgr[i], background, 3);
  };
  clearRow();
  int x = 0;
  auto put = [&](unsigned index) {
    if (x >= f.width) return;  // past the row's end: dropped
    std::memcpy(&bgr[3 * static_cast<std::size_t>(x)], f.Color(index), 3);
    ++x;
  };
  auto endRow = [&] {
    reducer.Row(bgr.data());
    clearRow();
    x = 0;
  };
  std::uint8_t pair[2];
  while (reducer.RowsDone() < f.height && in.Read(pair, 2)) {
    if (pair[0] > 0) {  // a run of one index (two alternating ones for 4 bits)
      for (int i = 0; i < pair[0] && x < f.width; ++i) put(four ? (i % 2 ? pair[1] & 0x0F : pair[1] >> 4) : pair[1]);
    } else if (pair[1] == 0) {
      endRow();
    } else if (pair[1] == 1) {
      break;
    } else if (pair[1] == 2) {
      std::uint8_t delta[2];
      if (!in.Read(delta, 2)) break;
      if (delta[1] > 0) {
        const int keepX = std::min(f.width, x + delta[0]);
        endRow();
        reducer.SameRows(delta[1] - 1, background);
        x = keepX;
      } else {
        x = std::min(f.width, x + delta[0]);
      }
    } else {  // absolute: that many indices follow, padded to an even byte count
      const int count = pair[1];
      const int bytes = four ? (count + 1) / 2 : count;
      std::uint8_t literal[256];
      if (!in.Read(literal, static_cast<std::size_t>(bytes) + (bytes & 1))) break;
      for (int i = 0; i < count; ++i) put(four ? (i % 2 ? literal[i / 2] & 0x0F : literal[i / 2] >> 4) : literal[i]);
    }
  }
  // What the stream did not reach: the row in progress, then the background.
  if (reducer.RowsDone() < f.height) {
    endRow();
    reducer.SameRows(f.height - reducer.RowsDone(), background);
  }
  return true;
}

}  // namespace

bool LoadBmp(const std::string& path, LoaderPicture* picture, int largestSide) {
  platform::InputFile in;
  Format f;
  if (!in.Open(path, kLargestFile) || !ReadFormat(in, &f)) return false;
  largestSide = std::max(1, largestSide);
  const int factor = std::max((f.width + largestSide - 1) / largestSide, (f.height + largestSide - 1) / largestSide);
  LoaderPicture read;
  Reducer reducer(f, std::max(1, factor), &read);
  const bool rle = f.compression == kRle8 || f.compression == kRle4;
  if (!(rle ? ReadRleRows(in, f, reducer) : ReadPlainRows(in, f, reducer))) return false;
  *picture = std::move(read);
  return true;
}
