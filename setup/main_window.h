// The settings program's window: creates the settings screen, centres
// itself, is dragged by its top band, forwards everything to the current
// screen and saves the settings when it goes away.
#pragma once

#include <memory>

#include "framework/window.h"
#include "setup/screen.h"
#include "setup/window_layout.h"

class OSetupWindow : public OWindow {
 public:
  bool OnInit() override;
  void OnDestroy() override;
  void OnTick(int elapsed) override;
  void OnPaint() override;
  void OnMouseMove(int x, int y) override;
  void OnLeftButtonDown(int x, int y) override;
  void OnRightButtonDown(int x, int y) override;
  void OnLeftButtonUp(int x, int y) override;
  void OnRightButtonUp(int x, int y) override;
  void OnKeyDown(int key, int modifiers) override;
  void OnKeyUp(int key, int modifiers) override;
  void OnChar(signed char ch, int modifiers) override;

  // False once the settings could not be saved; the program then ends with 1.
  bool settingsSaved = true;
  bool dragging = false;
  int dragX = 0, dragY = 0;
  OEngine* currentScreen = nullptr;
  std::unique_ptr<AMainWnd> settingsScreen;
  // Where the skins and the settings file are.
  ODataFolders folders;
};

// The rows at the top of the window that drag it: the whole dark title band
// the skin draws with its edge line (27 rows), so that every row that looks
// like a title bar moves the window, where a band of only 15 rows left the
// lower part dead.
constexpr int kDragBand = kTitleBandRows + 1;
