// Feeds arbitrary text to the settings parser, writes the result and reads it again.
#include <cstdint>
#include <string>

#include "framework/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OConfig config;
  config.text.assign(reinterpret_cast<const char*>(data), size);
  config.Parse();
  for (const auto& [key, value] : config.entries) config.GetInt(key.c_str(), 0);
  // What was read can be written and read again.
  OConfig back;
  back.text = config.Serialise();
  back.Parse();
  return 0;
}
