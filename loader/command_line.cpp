/*
 * Joins the arguments into one lower-case string and looks in it for mode switches, so where a
 * switch stands does not matter. The window id comes from the second argument as it was passed;
 * with no switch found, the command keeps its default, Run.
 */
#include "loader/command_line.h"

#include <cctype>
#include <cstdlib>

namespace {

// Decimal as the system passes it; 0x hexadecimal as X tools print window ids.
std::uint64_t ReadWindow(const std::string& text) {
  // The prefix test needs the first non-blank character; strtoull and atoll skip blanks
  // themselves.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (text.compare(i, 2, "0x") == 0) return std::strtoull(text.c_str() + i, nullptr, 16);
  const long long v = std::atoll(text.c_str());
  // Zero, negative or non-numeric text becomes 0, which PreviewMode takes as no parent.
  return v > 0 ? static_cast<std::uint64_t>(v) : 0;
}

}  // namespace

LoaderCommand ParseLoaderCommand(const std::vector<std::string>& args) {
  std::string tail;
  for (std::size_t i = 0; i < args.size(); ++i) tail += (i ? " " : "") + args[i];
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* a, const char* b) {
    return tail.find(a) != std::string::npos || tail.find(b) != std::string::npos;
  };
  LoaderCommand command;
  // The first rule that matches decides.
  if (has("/c", "-c")) {
    command.mode = LoaderMode::Configure;
  } else if (has("/p", "-p")) {
    command.mode = LoaderMode::Preview;
    command.window = args.size() >= 2 ? ReadWindow(args[1]) : 0;
  } else if (has("/a", "-a")) {
    command.mode = LoaderMode::ChangePassword;
    command.window = args.size() >= 2 ? ReadWindow(args[1]) : 0;
  }
  return command;
}
