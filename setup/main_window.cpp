/*
 * Runs the settings screen inside a window: OnInit builds it, input and ticks go to it through
 * currentScreen, and OnDestroy saves and frees it. A press in the top band starts a drag instead,
 * which OnTick carries out until the button is released. currentScreen does not own the screen,
 * and while it is null events are dropped.
 */
#include "setup/main_window.h"

#include <cstdlib>

bool OSetupWindow::OnInit() {
  dragging = false;
  currentScreen = nullptr;
  settingsScreen = std::make_unique<AMainWnd>(this, 0, 0, kWindowWidth, kWindowHeight, folders);
  if (!settingsScreen->Loaded()) {
    display->MessageBox("Error: Some files was not found!", "");
    std::exit(255);
  }
  settingsScreen->clearColor = 0xE4D5C2;
  settingsScreen->redrawMode = OEngine::kDirtyRedraw;
  int sw, sh;
  ScreenSize(&sw, &sh);
  MoveTo((sw - kWindowWidth) / 2, (sh - kWindowHeight) / 2, kWindowWidth, kWindowHeight);
  settingsScreen->ShowScreen(&currentScreen);
  return true;
}

// Saving comes before the reset because the settings and their error text live in the screen. A
// second call finds settingsScreen null and does nothing.
void OSetupWindow::OnDestroy() {
  if (!settingsScreen) return;
  // A lost save is told, not silent: the user would otherwise find the old
  // settings back with no hint why.
  if (!settingsScreen->SaveSettings()) {
    settingsSaved = false;
    display->MessageBox("The settings could not be saved to velloria.ini: " + settingsScreen->settings.saveError,
                        "Error");
  }
  settingsScreen.reset();
  currentScreen = nullptr;
}

void OSetupWindow::OnTick(int elapsed) {
  if (dragging) {
    int cx = 0, cy = 0;
    CursorPosition(&cx, &cy);
    // The press point stays under the cursor: with x = 300, dragX = 40 and cx = 55 the window
    // moves to 315. The screen gets no Update meanwhile.
    MoveTo(x + cx - dragX, y + cy - dragY, width, height);
    return;
  }
  if (currentScreen) currentScreen->Update(elapsed);
}

void OSetupWindow::OnPaint() {
  if (!currentScreen) return;
  currentScreen->RedrawBelow();
  currentScreen->FullRedraw();
}

void OSetupWindow::OnMouseMove(int mx, int my) {
  if (currentScreen) currentScreen->MouseMove(mx, my);
}

void OSetupWindow::OnLeftButtonDown(int mx, int my) {
  if (my < kDragBand) {
    dragX = mx;
    dragY = my;
    dragging = true;
    return;
  }
  if (currentScreen) currentScreen->LeftButtonDown(mx, my);
}

void OSetupWindow::OnRightButtonDown(int mx, int my) {
  if (currentScreen) currentScreen->RightButtonDown(mx, my);
}

void OSetupWindow::OnLeftButtonUp(int mx, int my) {
  // The release reaches the screen even after a drag, whose press it never saw.
  dragging = false;
  if (currentScreen) currentScreen->LeftButtonUp(mx, my);
}

void OSetupWindow::OnRightButtonUp(int mx, int my) {
  if (currentScreen) currentScreen->RightButtonUp(mx, my);
}

void OSetupWindow::OnKeyDown(int key, int modifiers) {
  if (currentScreen) currentScreen->KeyDown(key, modifiers);
}

void OSetupWindow::OnKeyUp(int key, int modifiers) {
  if (currentScreen) currentScreen->KeyUp(key, modifiers);
}

void OSetupWindow::OnChar(signed char ch, int modifiers) {
  // Going through unsigned char keeps codes above 127 positive: -23 arrives as 233.
  if (currentScreen) currentScreen->Character(static_cast<unsigned char>(ch), modifiers);
}
