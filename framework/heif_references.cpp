#include "framework/heif_references.h"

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
  std::uint32_t referenceType = 0;
  Cursor reference;
  bool broken = false;
  // Every derived picture of the file, whichever the primary one is made
  // of: its alpha or another picture may be decoded with it.
  while (NextBox(&box, &referenceType, &reference, &broken)) {
    std::uint64_t from = 0, count = 0;
    if (referenceType != FourCc("dimg") || !reference.Read(idBytes, &from) || !reference.Read(2, &count)) continue;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t to = 0;
      if (!reference.Read(idBytes, &to)) break;
      const auto item = types.find(to);
      if (item == types.end()) return "a picture made of item " + std::to_string(to) + ", which the file does not list";
      if (!IsPictureType(item->second))
        return "a picture made of item " + std::to_string(to) + ", of a kind it cannot decode ('" +
               TypeName(item->second) + "')";
    }
  }
  return std::string();
}
