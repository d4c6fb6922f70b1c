/*
 * Each lookup reads the whole file afresh and scans it line by line, keeping nothing between
 * calls. Section headers switch key matching on or off, and the first matching key wins, even when
 * the section appears twice. An unreadable file and a missing key both give the fallback.
 */
#include "loader/profile.h"

#include <strings.h>

#include <sstream>

#include "platform/files.h"

namespace {

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const std::size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& fallback) {
  std::string text;
  if (!platform::ReadWholeFile(path, &text)) return fallback;
  std::istringstream lines(text);
  std::string line;
  bool inSection = false;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      // A header without its closing bracket also ends the current section.
      inSection =
          close != std::string::npos && strcasecmp(Trim(line.substr(1, close - 1)).c_str(), section.c_str()) == 0;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos) continue;
    if (strcasecmp(Trim(line.substr(0, equals)).c_str(), key.c_str()) != 0) continue;
    std::string value = Trim(line.substr(equals + 1));
    // Trimming came first, so blanks inside the quotes survive; a lone quote stays as it is.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    if (value.size() > 1023) value.resize(1023);
    return value;
  }
  return fallback;
}
