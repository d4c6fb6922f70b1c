// A reader of profile files: [section] headers and key=value lines.
#pragma once

#include <string>

// The value of `key` in `section` of the file, or `fallback`. Names compare
// without regard to case; blanks around names and values are trimmed and one
// pair of surrounding quotes is removed; values keep at most 1023 characters.
std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& fallback);
