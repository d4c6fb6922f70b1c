/*
 * Builds and patches image files in memory as byte strings, and calls command-line tools where a
 * real encoder is needed. The two EXIF makers lay out a TIFF block and pass it to WithExifBlock,
 * which wraps it in a JPEG segment. The declaring functions change or write size fields and leave
 * the picture data as it is, so header and data disagree. Nearly all multi-byte fields go through
 * the big-endian writers; WebP sizes, deflate lengths and one TIFF block are little-endian.
 */
#include "tests/support/photo_fixtures.h"

#include <cstdint>
#include <cstdlib>

namespace {

void PutBig16(std::string* out, unsigned v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v));
}
void PutBig32(std::string* out, std::uint32_t v) {
  PutBig16(out, v >> 16);
  PutBig16(out, v & 0xFFFF);
}

// The bitwise, reflected CRC-32 that PNG uses. 0u - (crc & 1u) is all ones when the low bit is set
// and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the CRC covers type and data.
void PutChunk(std::string* png, const std::string& type, const std::string& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  *png += body;
  PutBig32(png, Crc32(body));
}

}  // namespace

std::string WithExifOrientation(const std::string& jpeg, int orientation) {
  // Little-endian TIFF: header, one directory with one SHORT entry.
  std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
  // The low byte of the little-endian SHORT comes first, right after the entry's count.
  tiff += static_cast<char>(orientation);
  tiff += std::string(7, '\0');  // rest of the value, next directory 0
  return WithExifBlock(jpeg, tiff);
}

std::string WithExifDateTaken(const std::string& jpeg, int orientation, const std::string& taken) {
  // Big-endian TIFF: the first directory (orientation, the EXIF directory's
  // place), then the EXIF directory (DateTimeOriginal), then the date.
  auto entry = [](std::string* out, unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
    PutBig16(out, tag);
    PutBig16(out, type);
    PutBig32(out, count);
    PutBig32(out, value);
  };
  // Offsets count from the start of the TIFF header. The EXIF directory follows the 8-byte header,
  // a 2-byte count, two 12-byte entries and a 4-byte link, at 38; the date follows one more
  // directory of one entry, at 56. Adding an entry moves both.
  const std::uint32_t exifAt = 8 + 2 + 2 * 12 + 4, dateAt = exifAt + 2 + 12 + 4;
  // The count of an ASCII value includes its ending NUL: 19 characters give 20.
  const std::string text = taken + std::string(1, '\0');
  std::string tiff("MM\0*", 4);
  PutBig32(&tiff, 8);
  PutBig16(&tiff, 2);
  entry(&tiff, 0x0112, 3, 1, static_cast<std::uint32_t>(orientation) << 16);  // a SHORT sits in the high half
  entry(&tiff, 0x8769, 4, 1, exifAt);
  PutBig32(&tiff, 0);
  PutBig16(&tiff, 1);
  entry(&tiff, 0x9003, 2, static_cast<std::uint32_t>(text.size()), dateAt);
  PutBig32(&tiff, 0);
  return WithExifBlock(jpeg, tiff + text);
}

std::string WithExifBlock(const std::string& jpeg, const std::string& tiff) {
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  std::string segment = "\xFF\xE1";
  // A segment's length counts its own two bytes but not the marker: a 32-byte body gives 34.
  PutBig16(&segment, static_cast<unsigned>(body.size() + 2));
  return jpeg.substr(0, 2) + segment + body + jpeg.substr(2);
}

std::string JpegDeclaring(const std::string& jpeg, int width, int height) {
  std::string out = jpeg;
  for (std::size_t i = 2; i + 9 < out.size();) {
    const unsigned char marker = static_cast<unsigned char>(out[i + 1]);
    const std::size_t length = static_cast<unsigned char>(out[i + 2]) << 8 | static_cast<unsigned char>(out[i + 3]);
    // Baseline, extended and progressive frame headers. Their height comes before their width,
    // after marker, length and precision, hence i + 5. If none is found, the copy is returned
    // unchanged.
    if (marker >= 0xC0 && marker <= 0xC2) {
      std::string size;
      PutBig16(&size, static_cast<unsigned>(height));
      PutBig16(&size, static_cast<unsigned>(width));
      out.replace(i + 5, 4, size);
      break;
    }
    // The length includes its own two bytes, so two more for the marker lead to the next segment.
    i += 2 + length;
  }
  return out;
}

std::string PngDeclaring(int width, int height) {
  std::string png("\x89PNG\r\n\x1A\n", 8), header;
  PutBig32(&header, static_cast<std::uint32_t>(width));
  PutBig32(&header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
  PutChunk(&png, "IHDR", header);
  // A stored (uncompressed) deflate block holding one row: filter 0, grey 128.
  std::string row(1, '\0');
  row += std::string(static_cast<std::size_t>(width), '\x80');
  // Two bytes of zlib header, then the byte that marks a final stored block. Its length follows
  // low byte first, then the complement of that length: width 16000 makes a row of 16001 (0x3E81),
  // written 81 3E 7E C1. The length has 16 bits, so the width can be at most 65534.
  std::string zlib("\x78\x01\x01", 3);
  zlib += static_cast<char>(row.size() & 0xFF);
  zlib += static_cast<char>(row.size() >> 8);
  zlib += static_cast<char>(~row.size() & 0xFF);
  zlib += static_cast<char>((~row.size() >> 8) & 0xFF);
  zlib += row;
  PutChunk(&png, "IDAT", zlib);
  PutChunk(&png, "IEND", "");
  return png;
}

std::string MakeAsymmetricJpeg(const std::string& path, int width, int height) {
  const std::string command = "/usr/bin/convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                              " gradient:white-black -fill red -draw 'rectangle 0,0 " + std::to_string(width / 4) +
                              "," + std::to_string(height / 4) + "' -strip -quality 95 " + path;
  // An empty string tells the caller that the command failed.
  return std::system(command.c_str()) == 0 ? path : std::string();
}

bool ConvertPhoto(const std::string& jpeg, const std::string& path) {
  // `path` must contain a dot; the extension runs from the last one and is compared case by case
  // in lower case.
  const std::string extension = path.substr(path.rfind('.'));
  std::string command;
  if (extension == ".heic")
    command = "heif-enc -q 90 '" + jpeg + "' -o '" + path + "'";
  else if (extension == ".avif")
    command = "heif-enc -A -q 90 '" + jpeg + "' -o '" + path + "'";
  else if (extension == ".webp")
    command = "cwebp -quiet -q 90 -metadata exif '" + jpeg + "' -o '" + path + "'";
  else
    return false;
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string HeaderDeclaring(const std::string& file, int width, int height) {
  std::string out = file;
  if (out.compare(0, 4, "RIFF") == 0) {
    // VP8X: flags and reserved bytes, then width - 1 and height - 1 in
    // 24 bits each, little-endian.
    if (out.size() < 30 || out.compare(12, 4, "VP8X") != 0) return std::string();
    for (int i = 0; i < 3; ++i) {
      // The canvas size starts at 24, after the 12-byte RIFF header, the 8-byte chunk header and 4
      // bytes of flags. Width 16384 is stored as 16383: FF 3F 00.
      out[24 + i] = static_cast<char>((width - 1) >> (8 * i));
      out[27 + i] = static_cast<char>((height - 1) >> (8 * i));
    }
    return out;
  }
  // The image spatial extents property: version and flags, then width and
  // height in 32 bits, big-endian.
  const std::size_t at = out.find("ispe");
  if (at == std::string::npos || at + 16 > out.size()) return std::string();
  std::string size;
  PutBig32(&size, static_cast<std::uint32_t>(width));
  PutBig32(&size, static_cast<std::uint32_t>(height));
  // Skips the four letters of the name and four bytes of version and flags. The first such
  // property in the file is the one changed.
  out.replace(at + 8, 8, size);
  return out;
}
