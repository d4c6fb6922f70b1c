/*
 * Picks the photo folder from the first source present; an option or setting that is present but
 * empty still ends the search. System variables are expanded in those two only, while a leading
 * "~/" is handled for all three sources.
 */
#include "renderer/photo_folder.h"

#include <sstream>

#include "framework/data_folders.h"
#include "platform/input_file.h"
#include "platform/user_folders.h"

namespace {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The X screen saver's settings are some tens of kilobytes.
constexpr std::uint64_t kLargestScreenSaverSettings = 1 << 20;

}  // namespace

std::string ImageDirectoryOf(const std::string& settingsText) {
  std::istringstream lines(settingsText);
  const std::string key = "imageDirectory:";
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line);
    // The key must open the trimmed line, and the first match wins: " imageDirectory: ~/Pics "
    // gives "~/Pics".
    if (line.rfind(key, 0) == 0) return Trimmed(line.substr(key.size()));
  }
  return std::string();
}

std::string ChoosePhotoFolder(const std::string* option, const std::string* setting, const std::string& home) {
  if (option) return ExpandHomeFolder(platform::ExpandSystemVariables(*option), home);
  // The setting is exactly the folder: a quoted value keeps its blanks.
  if (setting) return ExpandHomeFolder(platform::ExpandSystemVariables(*setting), home);
  std::string text;
  // An empty home would turn the path into /.xscreensaver at the root.
  if (home.empty() || !platform::ReadRegularFile(home + "/.xscreensaver", kLargestScreenSaverSettings, &text))
    return std::string();
  return ExpandHomeFolder(ImageDirectoryOf(text), home);
}
