// The check box: unchecked (0), checked (1); with six looks also pressed
// (2, 3) and pointer over (4, 5), unchecked and checked.
#include "setup/controls.h"

bool OClipCheckBox::TrackPointer(int px, int py, bool held) {
  if (!HitTest(px, py)) {
    SelectFrame(0, checked ? 1 : 0);
    return false;
  }
  if (!FullLooks())
    SelectFrame(0, checked ? 1 : 0);
  else if (!held)
    SelectFrame(0, checked ? 5 : 4);
  return true;
}

bool OClipCheckBox::PressAt(int px, int py) {
  if (!HitTest(px, py)) {
    SelectFrame(0, checked ? 1 : 0);
    return false;
  }
  SelectFrame(0, PressedLook());
  return true;
}

bool OClipCheckBox::ReleaseAt(int px, int py) {
  if (!HitTest(px, py)) {
    SelectFrame(0, checked ? 1 : 0);
    return false;
  }
  // Flipped before PressedLook reads it: an unchecked box with six looks goes from 2 to 3 here,
  // and to 5 on the next move over it.
  checked = !checked;
  SelectFrame(0, PressedLook());
  return true;
}

int OClipCheckBox::KeyDown(int, int) {
  if (checked)
    Uncheck();
  else
    Check();
  return 0;
}

void OClipCheckBox::Check() {
  checked = true;
  SelectFrame(0, 1);
}

void OClipCheckBox::Uncheck() {
  checked = false;
  SelectFrame(0, 0);
}
