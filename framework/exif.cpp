/*
 * Pulls the orientation and the date taken out of an EXIF block in memory. ReadExif checks the
 * TIFF header, then looks up entries in the first directory and, through a pointer found there, in
 * the EXIF directory. TiffReader reads numbers in the block's byte order without checking bounds,
 * so Has or Find must come first.
 */
#include "framework/exif.h"

#include <cstring>

namespace {

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kExifDirectoryTag = 0x8769;
constexpr unsigned kDateTakenTag = 0x9003;
constexpr unsigned kShort = 3, kLong = 4, kAscii = 2;

struct TiffReader {
  const std::uint8_t* data;
  std::size_t size;
  bool little;

  // Subtracts instead of adding, so that a huge offset from the file cannot wrap round and pass.
  bool Has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
  unsigned U16(std::size_t at) const { return little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1]; }
  std::uint32_t U32(std::size_t at) const {
    return little ? static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16
                  : static_cast<std::uint32_t>(U16(at)) << 16 | static_cast<std::uint32_t>(U16(at + 2));
  }
  // The entry for `tag` in the directory at `ifd`, or 0.
  std::size_t Find(std::uint32_t ifd, unsigned tag) const {
    // 0 can mean "not found" because an entry lies at least 2 bytes past its directory's start.
    // All 12 bytes of a returned entry are inside the block.
    if (!Has(ifd, 2)) return 0;
    const unsigned count = U16(ifd);
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
      if (!Has(entry, 12)) return 0;
      if (U16(entry) == tag) return entry;
    }
    return 0;
  }
};

int Digits(const std::uint8_t* text, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "YYYY:MM:DD HH:MM:SS": the date part, when it is one (blank dates are
// written as zeros or spaces).
OPhotoDate ParseDate(const std::uint8_t* text) {
  OPhotoDate date;
  if (text[4] != ':' || text[7] != ':') return date;
  const int year = Digits(text, 4), month = Digits(text + 5, 2), day = Digits(text + 8, 2);
  // Digits gives -1 for a field with a non-digit and 0 for "0000", so both fail here.
  if (year < 1800 || month < 1 || month > 12 || day < 1 || day > 31) return date;
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

}  // namespace

bool ReadExif(const std::uint8_t* data, std::size_t size, OExifFields* fields) {
  *fields = OExifFields();
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    // Offsets in the block count from the byte-order mark, so the prefix must go first.
    data += 6;
    size -= 6;
  }
  if (size < 8) return false;
  TiffReader tiff{data, size, false};
  if (data[0] == 'I' && data[1] == 'I')
    tiff.little = true;
  else if (!(data[0] == 'M' && data[1] == 'M'))
    return false;
  if (tiff.U16(2) != 42) return false;
  const std::uint32_t ifd0 = tiff.U32(4);
  // A SHORT with one value, stored in the entry itself.
  if (const std::size_t e = tiff.Find(ifd0, kOrientationTag)) {
    if (tiff.U16(e + 2) == kShort && tiff.U32(e + 4) == 1) {
      // A SHORT fills the first two of the four value bytes in either byte order, hence U16.
      const unsigned value = tiff.U16(e + 8);
      if (value >= 1 && value <= 8) fields->orientation = static_cast<int>(value);
    }
  }
  const std::size_t pointer = tiff.Find(ifd0, kExifDirectoryTag);
  if (pointer && tiff.U16(pointer + 2) == kLong && tiff.U32(pointer + 4) == 1) {
    const std::size_t e = tiff.Find(tiff.U32(pointer + 8), kDateTakenTag);
    // 20 characters with the terminating zero, stored elsewhere.
    if (e && tiff.U16(e + 2) == kAscii && tiff.U32(e + 4) >= 19) {
      const std::uint32_t at = tiff.U32(e + 8);
      // ParseDate checks no bounds itself, and this offset comes from the file.
      if (tiff.Has(at, 19)) fields->taken = ParseDate(data + at);
    }
  }
  return true;
}
