#include "framework/heif_references.h"

#include <vector>

#include "framework/heif_boxes.h"

namespace {

using namespace heif_boxes;

// The item types libheif keeps as pictures: what it can decode.
bool IsPictureType(std::uint32_t type) {
  return type == FourCc("hvc1") || type == FourCc("av01") || type == FourCc("grid") || type == FourCc("iovl") ||
         type == FourCc("iden");
}

std::string TypeName(std::uint32_t type) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>(type >> shift & 0xFF);
    name += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return name;
}

// The items of one reference ('dimg' only) of `from`'s: its count, then
// the item numbers.
void ReadParts(Cursor* c, std::uint32_t type, std::size_t idBytes, std::vector<std::uint64_t>* parts) {
  std::uint64_t from = 0, count = 0;
  if (!c->Read(idBytes, &from) || !c->Read(2, &count)) return;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t to = 0;
    if (!c->Read(idBytes, &to)) return;
    if (type == FourCc("dimg")) parts->push_back(to);
  }
}

// The references as boxes that hold them, each within its size.
void ReferencesAsBoxes(Cursor c, std::size_t idBytes, std::vector<std::uint64_t>* parts) {
  std::uint32_t type = 0;
  Cursor reference;
  bool broken = false;
  while (NextBox(&c, &type, &reference, &broken)) ReadParts(&reference, type, idBytes, parts);
}

// The references read one after the other, each box's size skipped over
// (with a 64-bit size after a size of 1, or not).
void ReferencesInARow(Cursor c, std::size_t idBytes, bool largeSizes, std::vector<std::uint64_t>* parts) {
  std::uint64_t size = 0, type = 0;
  while (c.Read(4, &size) && (!largeSizes || size != 1 || c.Skip(8)) && c.Read(4, &type)) {
    const std::size_t before = c.Left();
    ReadParts(&c, static_cast<std::uint32_t>(type), idBytes, parts);
    if (c.Left() == before) return;
  }
}

}  // namespace

std::string HeifPartsNotDecodable(const std::uint8_t* data, std::size_t size) {
  const Cursor file(data, size);
  Cursor meta, box;
  std::map<std::uint64_t, std::uint32_t> types;
  if (!FindBox(file, FourCc("meta"), &meta) || !meta.Skip(4)) return std::string();
  if (!FindBox(meta, FourCc("iinf"), &box) || !ReadItemTypes(box, &types)) return std::string();
  if (!FindBox(meta, FourCc("iref"), &box)) return std::string();
  std::uint64_t version = 0;
  if (!box.Read(1, &version) || !box.Skip(3)) return std::string();
  const std::size_t idBytes = version == 0 ? 2 : 4;
  // Every derived picture of the file, whichever the primary one is made
  // of: its alpha or another picture may be decoded with it. The library
  // reads the references one after the other, whatever sizes their boxes
  // claim: they are read that way too, and as boxes.
  std::vector<std::uint64_t> parts;
  ReferencesAsBoxes(box, idBytes, &parts);
  ReferencesInARow(box, idBytes, false, &parts);
  ReferencesInARow(box, idBytes, true, &parts);
  for (const std::uint64_t part : parts) {
    const auto item = types.find(part);
    if (item == types.end()) return "a picture made of item " + std::to_string(part) + ", which the file does not list";
    if (!IsPictureType(item->second))
      return "a picture made of item " + std::to_string(part) + ", of a kind it cannot decode ('" +
             TypeName(item->second) + "')";
  }
  return std::string();
}
