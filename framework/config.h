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
  // 0 on success, 1 when the file cannot be written (`saveError` says why).
  int Save(const char* path);
  // Runs the parser over `text` (what Load does after reading the file).
  void Parse();

  unsigned char failed = 0;
  std::map<std::string, std::string> entries;
  // Every section the parser opened, in order: its own name and the index
  // of the section it lies in (kTopLevel for none). Held this way, and not
  // as whole paths, so that deep nesting costs memory in step with the text.
  struct Section {
    std::size_t parent;
    std::string name;
  };
  // The key of every value the parser stored, in order (a repeated key
  // again): the section it lay in and its own name.
  struct Key {
    std::size_t section;
    std::string name;
  };
  static constexpr std::size_t kTopLevel = static_cast<std::size_t>(-1);
  std::vector<Section> sections;
  std::vector<Key> keys;
  std::string text;
  std::string saveError;

  // The dotted path of a section ("Draw.Pencil"), and the key of a value.
  std::string SectionPath(std::size_t index) const;
  std::string KeyPath(const Key& key) const;

  // The bytes Save writes: every line ends in CR LF.
  std::string Serialise() const;
};
