// OConfig: the settings tree of "velloria.ini", flattened into a map from a
// dotted key path to the value's raw text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

class OConfig {
 public:
  bool Load(const char* path);
  // The value of `key` as an integer: "0x" and hexadecimal digits, else
  // read as atol reads it. Nothing when the file does not have the key, or
  // when the C library reads no number from a "0x" value.
  std::optional<int> FindInt(const char* key) const;
  // FindInt, or `defaultValue`; `failed` says whether the key was missing.
  int GetInt(const char* key, int defaultValue);
  // The value as text. A value in double quotes is every byte between
  // them, where a backslash escapes only a double quote or a backslash
  // (any other backslash is kept as it stands); an unquoted value is the
  // word as written. Nothing when the file does not have the key.
  std::optional<std::string> FindString(const char* key) const;
  // FindString, or `defaultValue`; `failed` says whether the key was missing.
  std::string GetString(const char* key, const std::string& defaultValue);
  void SetInt(const char* key, int value, bool hex);
  // Stores the text in double quotes, escaped so that GetString gives it back.
  void SetString(const char* key, const std::string& value);
  void Clear() { entries.clear(); }
  // 0 on success, 1 when the file cannot be written (`saveError` says why).
  int Save(const char* path);
  // Runs the parser over `text` (what Load does after reading the file).
  // A UTF-8 byte-order mark at the start of the text is passed over.
  void Parse();

  // Whether the last parse read the text to its end. When it did not,
  // `stopLine` is the line (from 1) of the statement where reading stopped
  // and `stopReason` says what was wrong there; nothing from that statement
  // on was taken.
  // A file larger than a settings file may be is not read at all, and
  // counts as one that stops at once (`tooLarge`, stopLine 0).
  bool ReadToEnd() const { return stopLine == 0 && !tooLarge; }
  // "PATH:LINE: reason", one line for the user.
  std::string StopMessage(const std::string& path) const;
  // The same for the settings window's title band: what stopped where.
  std::string StopNote(const std::string& fileName) const;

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
  int stopLine = 0;
  bool tooLarge = false;
  std::string stopReason;

  // The dotted path of a section ("Draw.Pencil"), and the key of a value.
  std::string SectionPath(std::size_t index) const;
  std::string KeyPath(const Key& key) const;

  // The bytes Save writes: every line ends in CR LF.
  std::string Serialise() const;
};
