// AMainWnd: the settings screen. Two level bars (contrast, drawing speed),
// three radio boxes for the pencil type, a palette and swatch for the
// pencil colour, the photo folder row, a close button and a web-link button.
#pragma once

#include <memory>
#include <string>

#include "framework/config.h"
#include "framework/data_folders.h"
#include "framework/settings.h"
#include "platform/process.h"
#include "setup/controls.h"
#include "setup/engine.h"
#include "setup/folder_row.h"

class AMainWnd : public OEngine {
 public:
  // The skins and the settings file come from `folders`.
  AMainWnd(OWindow* window, int originX, int originY, int areaWidth, int areaHeight,
           const ODataFolders& folders = ODataFolders());
  ~AMainWnd() override;

  void Update(int elapsed) override;
  OClipControl* LeftButtonUp(int x, int y) override;
  int KeyDown(int key, int modifiers) override;
  void OnClick(OClipControl* control) override;
  // False when the settings file could not be written; `settings.saveError`
  // then says why. A file that did not read to its end is first kept, byte
  // for byte, beside itself as BackupFile(); when that fails nothing is
  // written over it.
  bool SaveSettings();
  std::string BackupFile() const { return settingsFile + ".bak"; }

  // False when a skin file was missing (the program then ends with 255).
  bool Loaded() const { return loaded; }
  // The colour pick of a palette click at (dx, dy) from the palette's corner.
  void PickColor(int dx, int dy);

  std::unique_ptr<AProgressBar> speedBar;
  std::unique_ptr<AProgressBar> contrastBar;
  std::unique_ptr<ARadioGroup> pencilTypeGroup;
  // The clips below are the screen's (nullptr for a skin it did not take).
  OClipButton* closeButton = nullptr;
  OClipButton* webButton = nullptr;
  OClipButton* paletteButton = nullptr;
  OClip* colorSwatch = nullptr;
  OConfig settings;
  std::unique_ptr<AFolderRow> folderRow;
  // Tells, in the title band, that the settings file did not read to its end.
  OClip* fileNotice = nullptr;

 private:
  struct ASkins;
  void PlaceButtons(ASkins& skins);
  // Reads the settings file; tells when it did not read to its end.
  void ReadSettingsFile();
  void ShowFileNotice();
  void PlaceSettingControls(const OSettings& read, const OClip& checkBox);

  bool loaded = false;
  std::string settingsFile;
  bool settingsInUserFolder = false;
  // The PhotoFolder key as read: written back when it was there or changed.
  bool photoFolderInFile = false;
  std::string photoFolderRead;
  // The web page opening in the desktop's browser, when it was asked for.
  platform::DesktopOpening webPage;
  void TellWebPageFailed();
};
