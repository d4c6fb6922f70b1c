/*
 * Parses bounded integers and walks a command line once, handing each argument to its option's
 * callback or to the positional one. Callbacks run during the walk, so what earlier arguments set
 * stays set when a later one ends it.
 */
#include "framework/option_table.h"

#include <algorithm>
#include <cstdlib>

bool ParseIntInRange(const char* text, int low, int high, int* value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // For an empty text strtol also leaves `end` at the terminator, so it needs its own test; "12x"
  // fails on the leftover x. `*value` is written only on success.
  if (!*text || *end || v < low || v > high) return false;
  *value = static_cast<int>(v);
  return true;
}

namespace {

bool Among(const std::vector<std::string>& names, const std::string& a) {
  return std::find(names.begin(), names.end(), a) != names.end();
}

OOptionsRead Stop(OOptionsRead::Outcome outcome, std::string argument, std::string message = std::string()) {
  return {outcome, std::move(argument), std::move(message)};
}

}  // namespace

OOptionsRead ReadOptions(int argc, char** argv, const std::vector<std::string>& help,
                         const std::vector<OOption>& options,
                         const std::function<std::string(const std::string&)>& positional) {
  using Outcome = OOptionsRead::Outcome;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Help and version are tested before the table, so a table entry with the same spelling is
    // never reached.
    if (Among(help, a)) return Stop(Outcome::Help, a);
    if (a == "--version") return Stop(Outcome::Version, a);
    const auto option =
        std::find_if(options.begin(), options.end(), [&](const OOption& o) { return Among(o.names, a); });
    if (option == options.end()) {
      // A lone "-" is Unknown, while an empty argument goes to `positional`.
      if (!positional || (!a.empty() && a[0] == '-')) return Stop(Outcome::Unknown, a);
      if (std::string refused = positional(a); !refused.empty()) return Stop(Outcome::Refused, a, refused);
      continue;
    }
    const char* value = nullptr;
    if (option->takesValue) {
      if (i + 1 >= argc)
        return option->whenMissing.empty() ? Stop(Outcome::NoValue, a) : Stop(Outcome::Refused, a, option->whenMissing);
      value = argv[++i];
    }
    if (std::string refused = option->take(value); !refused.empty()) return Stop(Outcome::Refused, a, refused);
  }
  return {};
}
