// AMainWnd: the settings screen. Two level bars (contrast, drawing speed),
// three radio boxes for the pencil type, a palette and swatch for the
// pencil colour, a close button and a web-link button.
#pragma once

#include "framework/config.h"
#include "framework/data_folders.h"
#include "setup/controls.h"
#include "setup/engine.h"

class AMainWnd : public OEngine {
 public:
  // The skins and the settings file come from `folders`.
  AMainWnd(OWindow* window, int originX, int originY, int areaWidth, int areaHeight,
           const ODataFolders& folders = ODataFolders());
  ~AMainWnd() override;

  OClipControl* LeftButtonUp(int x, int y) override;
  int KeyDown(int key, int modifiers) override;
  void OnClick(OClipControl* control) override;
  // False when the settings file could not be written; `settings.saveError`
  // then says why.
  bool SaveSettings();

  // False when a skin file was missing (the program then ends with 255).
  bool Loaded() const { return loaded; }
  // The colour pick of a palette click at (dx, dy) from the palette's corner.
  void PickColor(int dx, int dy);

  AProgressBar* speedBar = nullptr;
  AProgressBar* contrastBar = nullptr;
  ARadioGroup* pencilTypeGroup = nullptr;
  OClipButton* closeButton = nullptr;
  OClipButton* webButton = nullptr;
  OClipButton* paletteButton = nullptr;
  OClip* colorSwatch = nullptr;
  OConfig settings;

 private:
  bool loaded = false;
  std::string settingsFile;
  bool settingsInUserFolder = false;
};

// The layout values of the skin: the web-link button is centred between
// x = kWebLeft and the close button, in a bottom row kBottomRow high.
constexpr int kWebLeft = 20;
constexpr int kBottomRow = 28;
