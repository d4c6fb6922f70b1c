#include "framework/config.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/input_file.h"

namespace {

// A settings file is a few lines: a larger one (or a device, or a FIFO) is
// not read at all.
constexpr std::uint64_t kLargestSettingsFile = 1 << 20;

// Keys built while parsing: at most this many bytes per byte of text (plus
// a little), each counted with this much more for its bookkeeping.
constexpr std::size_t kConfigBytesPerTextByte = 64;
constexpr std::size_t kConfigBytesPerItem = 96;

constexpr const char* kTooDeep = "the sections nest too deeply for the size of the file";

// A name as a message shows it: quoted, control bytes as "?", long ones cut.
std::string Quoted(const std::string& name) {
  constexpr std::size_t kShown = 40;
  std::string shown = "\"";
  for (std::size_t i = 0; i < name.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    shown += c < 0x20 || c == 0x7F ? '?' : name[i];
  }
  return shown + (name.size() > kShown ? "...\"" : "\"");
}

bool IsBlank(char c) { return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }

// The parser's cursor over the text.
class Reader {
 public:
  explicit Reader(const std::string& text) : t_(text), n_(text.size()) {}

  std::size_t size() const { return n_; }
  char at(std::size_t i) const { return t_[i]; }

  // Skips blanks and "//" comments, never past the last byte: when only
  // blanks remain it stops on the last one. A comment that runs to the end
  // of the text leaves the cursor at the end.
  std::size_t Skip(std::size_t p) const {
    while (p < n_) {
      if (IsBlank(t_[p])) {
        if (p == n_ - 1) return p;
        ++p;
      } else if (t_[p] == '/' && p + 1 < n_ && t_[p + 1] == '/') {
        std::size_t lf = t_.find('\n', p);
        if (lf == std::string::npos) return n_;
        p = lf;
      } else {
        break;
      }
    }
    return p;
  }

  // A name: up to the first blank or "="; a leading "}" is a name by itself.
  std::size_t NameEnd(std::size_t p) const {
    if (p < n_ && t_[p] == '}') return p + 1;
    while (p < n_ && !IsBlank(t_[p]) && t_[p] != '=') ++p;
    return p;
  }

 private:
  const std::string& t_;
  std::size_t n_;
};

// One run of the parser over a config's text: statement by statement, each
// value stored in the config, until the text ends or a statement is wrong.
class Parser {
 public:
  explicit Parser(OConfig& config)
      : c_(config), r_(config.text), n_(r_.size()), budget_(kConfigBytesPerTextByte * n_ + 65536) {}

  void Run() {
    // Editors on Windows start a UTF-8 file with a byte-order mark.
    p_ = c_.text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    c_.stopLine = 0;
    c_.stopReason.clear();
    while (Statement()) {
    }
  }

 private:
  // Reads the statement at the cursor; false when parsing ends there.
  bool Statement() {
    if (p_ >= n_) return Finish();
    p_ = r_.Skip(p_);
    const std::size_t statement = p_;
    const std::size_t nameEnd = r_.NameEnd(p_);
    const std::string name = c_.text.substr(p_, nameEnd - p_);
    if (!name.empty() && nameEnd >= n_) {
      StopAt(statement, Quoted(name) + " has no \"=\" and no value");
      return false;
    }
    if (name.empty()) {
      if (p_ < n_ && r_.at(p_) == '=') StopAt(statement, "a \"=\" with no name before it");
      return Finish();
    }
    p_ = nameEnd;
    if (name == "}") return CloseSection(statement);
    p_ = r_.Skip(p_);
    if (p_ >= n_ || r_.at(p_) != '=') return Fail(statement, "expected \"=\" after " + Quoted(name));
    p_ = r_.Skip(p_ + 1);
    if (p_ >= n_) return Fail(statement, Quoted(name) + " has no value after its \"=\"");
    if (r_.at(p_) != '{') return ScalarValue(statement, name);
    const std::size_t q = r_.Skip(p_ + 1);
    if (q < n_ && r_.at(q) == '[') return ListBlock(statement, name, q);
    return OpenSection(statement, name);
  }

  bool CloseSection(std::size_t statement) {
    if (open_.empty()) return Fail(statement, "a \"}\" that closes no section");
    prefix_.resize(prefix_.size() - c_.sections[open_.back()].name.size() - 1);
    open_.pop_back();
    return true;
  }

  bool OpenSection(std::size_t statement, const std::string& name) {
    c_.sections.push_back({open_.empty() ? OConfig::kTopLevel : open_.back(), name});
    open_.push_back(c_.sections.size() - 1);
    prefix_ += name + ".";
    if (p_ + 1 >= n_) return Fail(statement, "the section " + Quoted(name) + " opens at the end of the file");
    p_ = p_ + 1;
    return true;
  }

  // A list block from the "[" at `q`: bracketed runs kept verbatim up to the
  // first "}" outside brackets.
  bool ListBlock(std::size_t statement, const std::string& name, std::size_t q) {
    std::string kept;
    bool inBrackets = false;
    std::size_t i = q;
    for (; i < n_; ++i) {
      const char c = r_.at(i);
      if (inBrackets) {
        kept.push_back(c);
        if (c == ']') inBrackets = false;
      } else if (c == '[') {
        inBrackets = true;
        kept.push_back(c);
      } else if (c == '}') {
        break;
      } else if (c == '/' && i + 1 < n_ && r_.at(i + 1) == '/') {
        const std::size_t lf = c_.text.find('\n', i);
        i = lf == std::string::npos ? n_ - 1 : lf;
      }
    }
    if (i >= n_ - 1)
      return Fail(statement, "the list of " + Quoted(name) + " has no closing \"}\" before the end of the file");
    if (!Store(name, "{" + kept + "}")) return Fail(statement, kTooDeep);
    p_ = i + 1;
    return true;
  }

  bool ScalarValue(std::size_t statement, const std::string& name) {
    std::size_t end;
    std::string value = ValueAt(statement, name, &end);
    if (!Store(name, std::move(value))) return Fail(statement, kTooDeep);
    p_ = end;
    return true;
  }

  // The scalar value at the cursor, and where it ends. A bracketed or quoted
  // value without its closing byte runs to the end of the text, which is told.
  std::string ValueAt(std::size_t statement, const std::string& name, std::size_t* end) {
    const std::string& text = c_.text;
    const char first = r_.at(p_);
    if (first == '[') {
      *end = text.find(']', p_);
      if (*end != std::string::npos) return text.substr(p_, ++*end - p_);
      *end = n_;
      StopAt(statement,
             "the value of " + Quoted(name) + " has no closing \"]\": the rest of the file became its value");
      return text.substr(p_) + "]";
    }
    if (first == '"') {
      std::size_t i = p_ + 1;
      while (i < n_ && r_.at(i) != '"') i += r_.at(i) == '\\' ? 2 : 1;
      if (i < n_) {
        *end = i + 1;
        return text.substr(p_, *end - p_);
      }
      *end = n_;
      // A Windows folder written as "C:\Photos\" is the usual way in.
      const bool escapedQuote = text.find("\\\"", p_) != std::string::npos;
      StopAt(statement,
             "the quoted value of " + Quoted(name) + " has no closing quote: the rest of the file became its value" +
                 (escapedQuote ? " (a backslash before a quote keeps it open: write \\\\ for a backslash)" : ""));
      return text.substr(p_) + "\"";
    }
    *end = p_;
    while (*end < n_ && !IsBlank(r_.at(*end)) && r_.at(*end) != '}') ++*end;
    return text.substr(p_, *end - p_);
  }

  // Every key is built from the whole path of its sections: deep nesting
  // with many statements would cost time and memory with the square of the
  // text. The bytes of keys built are held to a multiple of the text; a file
  // that needs more stops there, as a malformed one does.
  bool Store(const std::string& name, std::string value) {
    spent_ += prefix_.size() + name.size() + kConfigBytesPerItem;
    if (spent_ > budget_) return false;
    c_.entries[prefix_ + name] = std::move(value);
    c_.keys.push_back({open_.empty() ? OConfig::kTopLevel : open_.back(), name});
    return true;
  }

  // Where reading stopped, and why: the statement that starts at `at`.
  void StopAt(std::size_t at, std::string reason) {
    const auto upTo = c_.text.begin() + static_cast<std::ptrdiff_t>(std::min(at, n_));
    c_.stopLine = 1 + static_cast<int>(std::count(c_.text.begin(), upTo, '\n'));
    c_.stopReason = std::move(reason);
  }
  // The text read to its end (or to an empty name).
  bool Finish() {
    c_.failed = 0;
    return false;
  }
  // A malformed statement: nothing from it on is read.
  bool Fail(std::size_t at, std::string reason) {
    StopAt(at, std::move(reason));
    c_.failed = 1;
    return false;
  }

  OConfig& c_;
  const Reader r_;
  const std::size_t n_;
  std::size_t p_ = 0;
  std::string prefix_;             // the open sections' names, each followed by "."
  std::vector<std::size_t> open_;  // indices in `sections` of the open sections
  const std::size_t budget_;
  std::size_t spent_ = 0;
};

}  // namespace

bool OConfig::Load(const char* path) {
  entries.clear();
  sections.clear();
  keys.clear();
  text.clear();
  stopLine = 0;
  stopReason.clear();
  tooLarge = false;
  // A file that is not there is no settings file yet; one that is too large
  // is told as a stop, for nothing of it is used.
  platform::InputFile file;
  if (!file.Open(path, UINT64_MAX)) {
    failed = 1;
    return false;
  }
  if (file.Size() > kLargestSettingsFile) {
    tooLarge = true;
    stopReason = "larger than the " + std::to_string(kLargestSettingsFile >> 20) + " MiB a settings file may be (" +
                 std::to_string(file.Size()) + " bytes)";
    failed = 1;
    return false;
  }
  text.resize(static_cast<std::size_t>(file.Size()));
  if (!file.Read(&text[0], text.size())) {
    text.clear();
    failed = 1;
    return false;
  }
  Parse();
  return true;
}

void OConfig::Parse() { Parser(*this).Run(); }

std::string OConfig::SectionPath(std::size_t index) const {
  std::vector<std::size_t> chain;
  for (std::size_t i = index; i != kTopLevel && i < sections.size(); i = sections[i].parent) chain.push_back(i);
  std::string path;
  for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
    if (i != chain.rbegin()) path += '.';
    path += sections[*i].name;
  }
  return path;
}

std::string OConfig::KeyPath(const Key& key) const {
  return key.section == kTopLevel ? key.name : SectionPath(key.section) + "." + key.name;
}

std::optional<int> OConfig::FindInt(const char* key) const {
  auto it = entries.find(key);
  if (it == entries.end()) return std::nullopt;
  const std::string& v = it->second;
  if (v.size() >= 2 && v[0] == '0' && v[1] == 'x') {
    unsigned int result = 0;
    if (std::sscanf(v.c_str(), "%x", &result) != 1) return std::nullopt;
    return static_cast<int>(result);
  }
  return static_cast<int>(std::atol(v.c_str()));
}

int OConfig::GetInt(const char* key, int defaultValue) {
  failed = entries.count(key) ? 0 : 1;
  return FindInt(key).value_or(defaultValue);
}

void OConfig::SetInt(const char* key, int value, bool hex) {
  char buf[32];
  std::snprintf(buf, sizeof buf, hex ? "%x" : "%d", value);
  entries[key] = buf;
}

std::string OConfig::Serialise() const {
  std::string out;
  std::vector<std::string> open;
  auto closeDownTo = [&](std::size_t depth) {
    while (open.size() > depth) {
      out.append(open.size() - 1, '\t');
      out += "}\r\n";
      open.pop_back();
    }
  };
  for (const auto& [key, value] : entries) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = key.find('.', start)) != std::string::npos; start = dot + 1)
      parts.push_back(key.substr(start, dot - start));
    const std::string name = key.substr(start);
    std::size_t shared = 0;
    while (shared < open.size() && shared < parts.size() && open[shared] == parts[shared]) ++shared;
    closeDownTo(shared);
    for (std::size_t d = shared; d < parts.size(); ++d) {
      out.append(d, '\t');
      out += parts[d] + " = {\r\n";
      open.push_back(parts[d]);
    }
    out.append(parts.size(), '\t');
    out += name + "=" + value + "\r\n";
  }
  closeDownTo(0);
  return out;
}

int OConfig::Save(const char* path) {
  saveError.clear();
  // A settings file in a folder the user may not write to is still theirs
  // to change: it is rewritten in place there.
  if (!platform::WriteFileReplacing(path, Serialise(), &saveError, platform::InPlace::WhenFolderLocked)) {
    failed = 1;
    return 1;
  }
  failed = 0;
  return 0;
}

std::optional<std::string> OConfig::FindString(const char* key) const {
  auto it = entries.find(key);
  if (it == entries.end()) return std::nullopt;
  const std::string& v = it->second;
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
  // Between the quotes: a backslash escapes only a quote or a backslash, so
  // that a Windows path needs no doubling.
  std::string value;
  const std::size_t last = v.size() - 1;
  for (std::size_t i = 1; i < last; ++i) {
    if (v[i] == '\\' && i + 1 < last && (v[i + 1] == '"' || v[i + 1] == '\\')) ++i;
    value += v[i];
  }
  return value;
}

std::string OConfig::GetString(const char* key, const std::string& defaultValue) {
  failed = entries.count(key) ? 0 : 1;
  return FindString(key).value_or(defaultValue);
}

void OConfig::SetString(const char* key, const std::string& value) {
  // A quote always needs its backslash; a backslash needs doubling only
  // where it would otherwise escape what follows it (a quote, a backslash,
  // or the closing quote).
  std::string quoted = "\"";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '"') {
      quoted += "\\\"";
    } else if (c == '\\') {
      const bool escapes = i + 1 == value.size() || value[i + 1] == '"' || value[i + 1] == '\\';
      quoted += escapes ? "\\\\" : "\\";
    } else {
      quoted += c;
    }
  }
  entries[key] = quoted + "\"";
}

std::string OConfig::StopMessage(const std::string& path) const {
  if (tooLarge) return path + ": " + stopReason + "; none of it is used";
  return path + ":" + std::to_string(stopLine) + ": " + stopReason + "; nothing from there on is used";
}

std::string OConfig::StopNote(const std::string& fileName) const {
  if (tooLarge) return fileName + " is too large to read:";
  return fileName + " stops at line " + std::to_string(stopLine) + ":";
}
