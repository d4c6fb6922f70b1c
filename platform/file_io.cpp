// Whole-file reads and picture dumps: the same on every system.
#include <cstdio>

#include "platform/file_descriptor.h"
#include "platform/files.h"

namespace platform {

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  FILE* f = std::fopen(path.c_str(), kReadNotInherited);
  if (!f) return false;
  // Cleared only once the file is open, so a failed open leaves the caller's string as it was.
  bytes->clear();
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  // fread returns 0 both at the end and on an error; after an error the bytes read so far stay in
  // the string.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WritePpm(const std::string& path, int width, int height, const std::uint32_t* pixels) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  const std::size_t count = static_cast<std::size_t>(width) * height;
  bytes.reserve(bytes.size() + count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i];
    // The cast keeps the low eight bits: 0x123456 gives 0x12, 0x34, 0x56.
    bytes += static_cast<char>(p >> 16);
    bytes += static_cast<char>(p >> 8);
    bytes += static_cast<char>(p);
  }
  return WriteFileReplacing(path, bytes);
}

}  // namespace platform
