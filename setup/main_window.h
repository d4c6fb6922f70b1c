// The settings program's window: creates the settings screen, centres
// itself, is dragged by its top band, forwards everything to the current
// screen and saves the settings when it goes away.
#pragma once

#include "framework/window.h"
#include "setup/screen.h"

class OSetupWindow : public OWindow {
 public:
  ~OSetupWindow() override { delete settingsScreen; }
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

  bool dragging = false;
  int dragX = 0, dragY = 0;
  OEngine* currentScreen = nullptr;
  AMainWnd* settingsScreen = nullptr;
};

// The rows at the top of the window that drag it.
constexpr int kDragBand = 15;
