// The push button: normal (sequence 0), pressed (1), pointer over or highlighted (2).
#include "setup/controls.h"

bool OClipButton::TrackPointer(int px, int py, bool held) {
  if (!visible || !HitTest(px, py)) {
    SetFocus(false);
    return false;
  }
  // Look 1 needs a press that began here: a pointer dragged in with the button held finds pressed
  // false and gets look 2.
  ShowLook(pressed && held ? 1 : 2);
  return true;
}

bool OClipButton::PressAt(int px, int py) {
  if (!visible || !HitTest(px, py)) {
    SelectFrame(0, -1);
    return false;
  }
  // A skin with one sequence has no pressed look, so -1 goes in place of 1.
  SelectFrame(0, subClipCount >= 2 ? 1 : -1);
  pressed = true;
  return true;
}

void OClipButton::SetFocus(bool on) {
  if (on) {
    if (focused) return;
    ShowLook(2);
    highlighted = true;
  } else {
    ShowLook(0);
    highlighted = false;
  }
}
