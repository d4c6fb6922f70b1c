// A bounded read of a HEIF file's 'meta' box: the item types ('iinf'),
// where each item's bytes are ('iloc', 'idat'), and from those the first
// bytes of every grid and overlay. Whatever does not add up (a box that
// does not fit, an item's bytes outside their box) makes the canvas
// unknown rather than smaller.
#include "framework/heif_canvas.h"

#include "framework/heif_boxes.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

using namespace heif_boxes;

// The longest header looked at: an overlay's, with 32-bit fields.
constexpr std::size_t kHeaderBytes = 18;

struct Extent {
  std::uint64_t offset = 0, length = 0;
};
struct Location {
  std::uint64_t method = 0, dataReference = 0;
  std::vector<Extent> extents;
};

struct ItemTables {
  std::map<std::uint64_t, std::uint32_t> derivedType;        // grid and overlay items
  std::map<std::uint64_t, std::vector<Location>> locations;  // of derived items
  Cursor idat;
};

bool ReadLocations(Cursor c, ItemTables* t) {
  std::uint64_t version = 0, sizes = 0, baseSizes = 0, count = 0;
  if (!c.Read(1, &version) || version > 2 || !c.Skip(3) || !c.Read(1, &sizes) || !c.Read(1, &baseSizes) ||
      !c.Read(version < 2 ? 2 : 4, &count))
    return false;
  const std::size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = baseSizes >> 4;
  const std::size_t indexSize = version == 0 ? 0 : baseSizes & 15;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t id = 0, extents = 0, base = 0;
    Location location;
    if (!c.Read(version < 2 ? 2 : 4, &id) || (version > 0 && !c.Read(2, &location.method)) ||
        !c.Read(2, &location.dataReference) || !c.Read(baseSize, &base) || !c.Read(2, &extents))
      return false;
    location.method &= 15;
    // Extents of no bytes at all are all the same one.
    if (offsetSize + lengthSize + indexSize == 0) extents = std::min<std::uint64_t>(extents, 1);
    for (std::uint64_t e = 0; e < extents; ++e) {
      Extent extent;
      if (!c.Skip(indexSize) || !c.Read(offsetSize, &extent.offset) || !c.Read(lengthSize, &extent.length))
        return false;
      if (extent.offset > UINT64_MAX - base) return false;
      extent.offset += base;
      if (location.extents.size() < kHeaderBytes) location.extents.push_back(extent);
    }
    if (t->derivedType.count(id)) t->locations[id].push_back(location);
  }
  return true;
}

// The first bytes of an item's data, from the file or from 'idat'.
bool HeaderBytes(const Location& location, const Cursor& file, const ItemTables& t, std::vector<std::uint8_t>* header) {
  if (location.dataReference != 0 || location.method > 1) return false;
  const Cursor& source = location.method == 0 ? file : t.idat;
  for (const Extent& extent : location.extents) {
    if (header->size() >= kHeaderBytes) break;
    if (extent.offset > source.Size()) return false;
    const std::uint64_t available = source.Size() - extent.offset;
    if (extent.length > available) return false;
    const std::uint64_t length = extent.length == 0 ? available : extent.length;
    const std::uint64_t take = std::min<std::uint64_t>(length, kHeaderBytes - header->size());
    header->insert(header->end(), source.Start() + extent.offset, source.Start() + extent.offset + take);
  }
  return true;
}

// A grid's canvas follows its rows and columns; an overlay's follows its
// fill colour. A header too short or of a version not known makes no
// canvas: the library refuses those too.
OHeifCanvas CanvasOf(std::uint32_t type, const std::vector<std::uint8_t>& header) {
  OHeifCanvas canvas;
  const bool grid = type == FourCc("grid");
  if (header.size() < 2 || (!grid && header[0] != 0)) return canvas;
  const std::size_t field = header[1] & 1 ? 4 : 2, at = grid ? 4 : 10;
  Cursor c(header.data(), header.size());
  std::uint64_t width = 0, height = 0;
  if (c.Skip(at) && c.Read(field, &width) && c.Read(field, &height)) {
    canvas.width = static_cast<long long>(width);
    canvas.height = static_cast<long long>(height);
  }
  return canvas;
}

}  // namespace

bool LargestHeifCanvas(const std::uint8_t* data, std::size_t size, OHeifCanvas* canvas) {
  *canvas = OHeifCanvas();
  const Cursor file(data, size);
  Cursor meta, box;
  if (!FindBox(file, FourCc("meta"), &meta) || !meta.Skip(4)) return false;
  ItemTables t;
  std::map<std::uint64_t, std::uint32_t> types;
  if (!FindBox(meta, FourCc("iinf"), &box) || !ReadItemTypes(box, &types)) return false;
  for (const auto& [id, type] : types)
    if (type == FourCc("grid") || type == FourCc("iovl")) t.derivedType[id] = type;
  if (t.derivedType.empty()) return true;
  if (!FindBox(meta, FourCc("iloc"), &box) || !ReadLocations(box, &t)) return false;
  if (!FindBox(meta, FourCc("idat"), &t.idat)) t.idat = Cursor();
  // Every grid and overlay of the file, whichever the primary picture is
  // made of: what refers to what is not read, so none is missed.
  for (const auto& [id, type] : t.derivedType) {
    const auto located = t.locations.find(id);
    if (located == t.locations.end()) return false;
    for (const Location& location : located->second) {
      std::vector<std::uint8_t> header;
      if (!HeaderBytes(location, file, t, &header)) return false;
      const OHeifCanvas c = CanvasOf(type, header);
      if (HeifCanvasPixels(c) > HeifCanvasPixels(*canvas)) *canvas = c;
    }
  }
  return true;
}
