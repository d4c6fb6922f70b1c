// The settings the two programs keep in velloria.ini: each key's range, the
// value that replaces one out of range, and the value each program takes
// when the file does not have the key (the renderer and the settings window
// differ there).
#pragma once

#include <optional>
#include <string>

#include "framework/config.h"

struct OIntSetting {
  const char* key;
  int low, high;        // the accepted range
  int outOfRange;       // what a value outside it becomes
  int rendererMissing;  // the renderer's value when the key is missing
  int windowMissing;    // the settings window's
  constexpr bool InRange(long long value) const { return value >= low && value <= high; }
  constexpr int Checked(int value) const { return InRange(value) ? value : outOfRange; }
  // "30..100", as messages name the range.
  std::string RangeText() const { return std::to_string(low) + ".." + std::to_string(high); }
};

inline constexpr OIntSetting kDrawSpeedSetting{"DrawSpeed", 30, 100, 70, 30, 60};
inline constexpr OIntSetting kContrastSetting{"Contrast", 24, 32, 28, 24, 28};
// 0 graphite, 1 one colour, 2 a random colour per picture.
inline constexpr OIntSetting kPencilTypeSetting{"PencilType", 0, 2, 2, 2, 2};
// 0xRRGGBB, used with pencil type 1.
inline constexpr OIntSetting kPencilColorSetting{"PencilColor", 0, 0xFFFFFF, 0, 0, 0};
inline constexpr char kPhotoFolderKey[] = "PhotoFolder";
// 1: the date a photo was taken is written in a corner while it is drawn.
// The settings window does not show it; its save keeps it as the file has it.
inline constexpr OIntSetting kShowDateSetting{"ShowDate", 0, 1, 0, 0, 0};

// Every key the programs read from velloria.ini. The settings window's save
// writes back each of them that the file holds (the window's own choices
// over those it shows) and drops every other key: a key that a program
// reads belongs here, or the window's first save loses it.
inline constexpr const char* kSettingsKeys[] = {kDrawSpeedSetting.key,   kContrastSetting.key, kPencilTypeSetting.key,
                                                kPencilColorSetting.key, kPhotoFolderKey,      kShowDateSetting.key};

// Which program reads the file: it decides the values of missing keys, and
// whether PencilColor is read for a pencil type other than 1.
enum class OSettingsReader { Renderer, SettingsWindow };

struct OSettings {
  int drawSpeed = 0, contrast = 0, pencilType = 0, pencilColor = 0;
  int showDate = 0;
  // The folder as written; none when the file does not have the key (an
  // empty value is a folder set to nothing).
  std::optional<std::string> photoFolder;
};

// The settings of `config` as `reader` takes them: missing keys have its
// values and out-of-range ones their replacements. A pencil type of 0 has
// colour 0; the renderer reads the colour for type 1 only (an out-of-range
// type is tested before it is replaced, so its colour is 0 too).
OSettings SettingsFrom(const OConfig& config, OSettingsReader reader);

// Removes every key of `config` that is none of kSettingsKeys.
void DropForeignKeys(OConfig* config);

// Stores every setting in `config`: the photo folder only when it is set,
// then DrawSpeed, Contrast, PencilType and PencilColor, in that order.
void StoreSettings(const OSettings& settings, OConfig* config);
