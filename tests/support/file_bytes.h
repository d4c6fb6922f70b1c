#pragma once
#include <string>

#include "platform/files.h"

// The whole content of a file ("" when it cannot be read).
inline std::string FileBytes(const std::string& path) {
  std::string bytes;
  platform::ReadWholeFile(path, &bytes);
  return bytes;
}
