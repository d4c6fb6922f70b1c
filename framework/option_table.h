// A command line read against a table of options, argument by argument.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A whole decimal number from `low` to `high`, and nothing after it.
bool ParseIntInRange(const char* text, int low, int high, int* value);

struct OOption {
  using Take = std::function<std::string(const char* value)>;
  OOption(std::vector<std::string> spellings, bool withValue, Take taker, std::string missing = std::string())
      : names(std::move(spellings)), takesValue(withValue), take(std::move(taker)), whenMissing(std::move(missing)) {}

  // Every spelling the option answers to ("-speed", "--speed").
  std::vector<std::string> names;
  bool takesValue;
  // Takes the value (nullptr for an option without one); a message when it
  // refuses it, else an empty string.
  Take take;
  // The refusal when the value is missing; empty: the reader says NoValue.
  std::string whenMissing;
};

struct OOptionsRead {
  enum class Outcome { Done, Help, Version, Unknown, NoValue, Refused };
  Outcome outcome = Outcome::Done;
  std::string argument;  // Unknown and NoValue: the argument as written
  std::string message;   // Refused: why
};

// Reads argv[1..] in order and stops at the first argument that is one of
// `help` (Help), "--version" (Version) or that the table does not take. An option that takes a
// value takes the next argument, whatever it is. Without `positional`
// every argument must be an option; with it, those that do not start with
// "-" go to it, which refuses one with a message.
OOptionsRead ReadOptions(int argc, char** argv, const std::vector<std::string>& help,
                         const std::vector<OOption>& options,
                         const std::function<std::string(const std::string&)>& positional = nullptr);
