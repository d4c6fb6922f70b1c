// OClipEdit: a one-line text field drawn over a skin clip, with a text layer
// and a blinking caret layer on top of the current frame.
#pragma once

#include <string>

#include "setup/controls.h"

class OClipEdit : public OClipButton {
 public:
  OClipEdit();

  bool Load(const char* path) override;
  void Assign(const OClip* source) override;
  void Animate(int elapsed) override;
  bool TrackPointer(int px, int py, bool held) override;
  bool PressAt(int px, int py) override;
  bool ReleaseAt(int px, int py) override { return TrackPointer(px, py, false); }
  int KeyDown(int key, int modifiers) override;
  void Character(int code, int modifiers) override;
  void SetFocus(bool on) override;

  int CaretOffset();
  void RenderText();
  void PlaceCaret();

  std::string editText;
  int caret = 0;
  int maxLength = 255;
  int marginX = 0, marginY = 0;
  int textAreaWidth = 1, textAreaHeight = 1;
  TextStyle editStyle;
  OBitmap textLayer;
  OBitmap caretLayer;
  bool caretShown = false;
  int scroll = 0;

 private:
  bool Hit(int px, int py) const { return visible && InBox(px, py); }
  int Available() const { return textAreaWidth - marginX; }
  // End and Backspace: the first scroll at which the text before the caret
  // fits, then one step back.
  void ScrollToFit();
  OBitmap measure_;  // a target for measuring text
};
