// A bounded read of a HEIF file's 'meta' box: the item types ('iinf'),
// where each item's bytes are ('iloc', 'idat'), and from those the first
// bytes of every grid and overlay. Whatever does not add up (a box that
// does not fit, an item's bytes outside their box) makes the canvas
// unknown rather than smaller.
#include "framework/heif_canvas.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The longest header looked at: an overlay's, with 32-bit fields.
constexpr std::size_t kHeaderBytes = 18;

class Cursor {
 public:
  Cursor() = default;
  Cursor(const std::uint8_t* data, std::size_t size) : start_(data), at_(data), end_(data + size) {}
  // A big-endian number of 0 to 8 bytes.
  bool Read(std::size_t bytes, std::uint64_t* value) {
    if (bytes > 8 || Left() < bytes) return false;
    *value = 0;
    for (std::size_t i = 0; i < bytes; ++i) *value = *value << 8 | *at_++;
    return true;
  }
  bool Skip(std::size_t bytes) {
    if (Left() < bytes) return false;
    at_ += bytes;
    return true;
  }
  std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }
  const std::uint8_t* Start() const { return start_; }
  std::size_t Size() const { return static_cast<std::size_t>(end_ - start_); }
  const std::uint8_t* At() const { return at_; }

 private:
  const std::uint8_t* start_ = nullptr;
  const std::uint8_t* at_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

constexpr std::uint32_t FourCc(const char (&s)[5]) {
  return static_cast<std::uint32_t>(s[0]) << 24 | static_cast<std::uint32_t>(s[1]) << 16 |
         static_cast<std::uint32_t>(s[2]) << 8 | static_cast<std::uint32_t>(s[3]);
}

// The next box in *c: its type and its body. False at the end of c, or
// with *broken set for a box that does not fit in it.
bool NextBox(Cursor* c, std::uint32_t* type, Cursor* body, bool* broken) {
  if (c->Left() == 0) return false;
  *broken = true;
  std::uint64_t size = 0, fourcc = 0;
  const std::uint8_t* begin = c->At();
  const std::size_t left = c->Left();
  if (!c->Read(4, &size) || !c->Read(4, &fourcc)) return false;
  std::size_t header = 8;
  if (size == 1) {
    if (!c->Read(8, &size)) return false;
    header = 16;
  } else if (size == 0) {
    size = left;
  }
  if (size < header || size > left) return false;
  *type = static_cast<std::uint32_t>(fourcc);
  *body = Cursor(begin + header, static_cast<std::size_t>(size) - header);
  *broken = false;
  return c->Skip(static_cast<std::size_t>(size) - header);
}

// The first box of that type among the boxes of c; false when there is
// none, or a box before it does not fit.
bool FindBox(Cursor c, std::uint32_t wanted, Cursor* body) {
  std::uint32_t type = 0;
  bool broken = false;
  while (NextBox(&c, &type, body, &broken))
    if (type == wanted) return true;
  return false;
}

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

bool ReadItemTypes(Cursor c, ItemTables* t) {
  std::uint64_t version = 0;
  if (!c.Read(1, &version) || !c.Skip(3) || !c.Skip(version == 0 ? 2 : 4)) return false;
  std::uint32_t type = 0;
  Cursor entry;
  bool broken = false;
  while (NextBox(&c, &type, &entry, &broken)) {
    std::uint64_t entryVersion = 0, id = 0, itemType = 0;
    if (type != FourCc("infe") || !entry.Read(1, &entryVersion) || entryVersion < 2) continue;
    if (!entry.Skip(3) || !entry.Read(entryVersion == 2 ? 2 : 4, &id) || !entry.Skip(2) || !entry.Read(4, &itemType))
      return false;
    if (itemType == FourCc("grid") || itemType == FourCc("iovl"))
      t->derivedType[id] = static_cast<std::uint32_t>(itemType);
  }
  return !broken;
}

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
  if (!FindBox(meta, FourCc("iinf"), &box) || !ReadItemTypes(box, &t)) return false;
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
