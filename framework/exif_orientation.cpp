/*
 * Walks the first image directory of the TIFF structure in an EXIF block until it meets the
 * orientation entry; each check that fails on the way gives 1.
 */
#include "framework/exif_orientation.h"

#include <cstring>

namespace {

struct TiffReader {
  const std::uint8_t* data;
  std::size_t size;
  bool little;

  // Subtracts instead of adding, so a huge offset from the file cannot wrap round and pass. U16
  // and U32 check nothing themselves.
  bool Has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
  unsigned U16(std::size_t at) const {
    return little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1];
  }
  std::uint32_t U32(std::size_t at) const {
    return little ? static_cast<std::uint32_t>(U16(at)) | static_cast<std::uint32_t>(U16(at + 2)) << 16
                  : static_cast<std::uint32_t>(U16(at)) << 16 | static_cast<std::uint32_t>(U16(at + 2));
  }
};

}  // namespace

int ExifOrientation(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kExifHeader = 6;
  // Leaves at least 8 bytes after the header, which covers the fixed reads at offsets 0 to 7.
  if (size < kExifHeader + 8 || std::memcmp(data, "Exif\0\0", kExifHeader) != 0) return 1;
  TiffReader tiff{data + kExifHeader, size - kExifHeader, false};
  if (tiff.data[0] == 'I' && tiff.data[1] == 'I') tiff.little = true;
  else if (!(tiff.data[0] == 'M' && tiff.data[1] == 'M')) return 1;
  if (tiff.U16(2) != 42) return 1;
  const std::uint32_t ifd = tiff.U32(4);
  if (!tiff.Has(ifd, 2)) return 1;
  const unsigned count = tiff.U16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    // With the directory at 8, entry 1 starts at 8 + 2 + 12 = 22.
    const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
    if (!tiff.Has(entry, 12)) return 1;
    if (tiff.U16(entry) != 0x0112) continue;
    // A SHORT with one value, stored in the entry itself.
    if (tiff.U16(entry + 2) != 3 || tiff.U32(entry + 4) != 1) return 1;
    const unsigned value = tiff.U16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}
