// The boxes of a HEIF file, read without trusting them: a bounded cursor
// over bytes and the walk over a box's children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace heif_boxes {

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
inline bool NextBox(Cursor* c, std::uint32_t* type, Cursor* body, bool* broken) {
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
inline bool FindBox(Cursor c, std::uint32_t wanted, Cursor* body) {
  std::uint32_t type = 0;
  bool broken = false;
  while (NextBox(&c, &type, body, &broken))
    if (type == wanted) return true;
  return false;
}

// Every item's type, from 'iinf' (entries of version 2 and 3 name one).
inline bool ReadItemTypes(Cursor c, std::map<std::uint64_t, std::uint32_t>* types) {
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
    (*types)[id] = static_cast<std::uint32_t>(itemType);
  }
  return !broken;
}

}  // namespace heif_boxes
