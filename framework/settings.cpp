/*
 * Moves settings between the ini entries and OSettings. Reading fills a missing key with the
 * reader's own default and then replaces a value out of range; storing overwrites the entries in
 * place and leaves other keys alone, which DropForeignKeys removes separately.
 */
#include "framework/settings.h"

#include <iterator>

namespace {

int Missing(const OIntSetting& setting, OSettingsReader reader) {
  return reader == OSettingsReader::Renderer ? setting.rendererMissing : setting.windowMissing;
}

int Read(const OConfig& config, const OIntSetting& setting, OSettingsReader reader) {
  // For DrawSpeed, 120 becomes 70, while a missing key gives the renderer 30 and the window 60.
  return setting.Checked(config.FindInt(setting.key).value_or(Missing(setting, reader)));
}

}  // namespace

OSettings SettingsFrom(const OConfig& config, OSettingsReader reader) {
  OSettings s;
  s.drawSpeed = Read(config, kDrawSpeedSetting, reader);
  s.contrast = Read(config, kContrastSetting, reader);
  // Kept unchecked for the colour test below: a type of 5 ends as 2, yet the renderer takes colour
  // 0 while the settings window reads PencilColor.
  const int type = config.FindInt(kPencilTypeSetting.key).value_or(Missing(kPencilTypeSetting, reader));
  const bool colorRead = reader == OSettingsReader::Renderer ? type == 1 : type != 0;
  s.pencilColor = colorRead ? Read(config, kPencilColorSetting, reader) : 0;
  s.pencilType = kPencilTypeSetting.Checked(type);
  s.photoFolder = config.FindString(kPhotoFolderKey);
  s.showDate = Read(config, kShowDateSetting, reader);
  return s;
}

void StoreSettings(const OSettings& settings, OConfig* config) {
  if (settings.photoFolder) config->SetString(kPhotoFolderKey, *settings.photoFolder);
  config->SetInt(kDrawSpeedSetting.key, settings.drawSpeed, false);
  config->SetInt(kContrastSetting.key, settings.contrast, false);
  config->SetInt(kPencilTypeSetting.key, settings.pencilType, false);
  config->SetInt(kPencilColorSetting.key, settings.pencilColor, false);
}

void DropForeignKeys(OConfig* config) {
  for (auto it = config->entries.begin(); it != config->entries.end();) {
    bool ours = false;
    for (const char* key : kSettingsKeys) ours = ours || it->first == key;
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    it = ours ? std::next(it) : config->entries.erase(it);
  }
}
