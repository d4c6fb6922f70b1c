// OConfig: the settings tree of "velloria.ini", flattened into a map from a
// dotted key path to the value's raw text.
#pragma once

#include <map>
#include <string>
#include <vector>

class OConfig {
 public:
  bool Load(const char* path);
  int GetInt(const char* key, int defaultValue);
  // The value as text; a value in double quotes loses them and its
  // backslash escapes. `defaultValue` when the key is absent.
  std::string GetString(const char* key, const std::string& defaultValue);
  void SetInt(const char* key, int value, bool hex);
  void Clear() { entries.clear(); }
  // 0 on success, 1 when the file cannot be written.
  int Save(const char* path);
  // Runs the parser over `text` (what Load does after reading the file).
  void Parse();

  unsigned char failed = 0;
  std::map<std::string, std::string> entries;
  std::vector<std::string> sections;
  std::vector<std::string> keys;
  std::string text;

  // The bytes Save writes: every line ends in CR LF.
  std::string Serialise() const;
};
