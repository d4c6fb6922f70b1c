// Which folder of photographs the renderer adds to its pictures.
#pragma once

#include <string>

// The folder named by the -photos option when given, else by the PhotoFolder
// setting when present (empty there: no folder), else the image folder of
// the user's X screen-saver settings (imageDirectory in `home`/.xscreensaver).
// A leading "~/" stands for `home`. "" means no photo folder.
std::string ChoosePhotoFolder(const std::string* option, const std::string* setting, const std::string& home);

// imageDirectory from the X screen-saver settings text, "" when absent.
std::string ImageDirectoryOf(const std::string& settingsText);
