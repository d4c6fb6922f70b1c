// The X11 backend: held keys, input seen since the last look, and the
// keyboard focus.
#include "platform/x11/x11_backend.h"

namespace platform {

int X11Display::ModifierState() {
  char keys[32];
  XQueryKeymap(d_, keys);
  auto held = [&](KeySym sym) {
    KeyCode code = XKeysymToKeycode(d_, sym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
  };
  int bits = 0;
  if (held(XK_Shift_L) || held(XK_Shift_R)) bits |= kShift;
  if (held(XK_Control_L) || held(XK_Control_R)) bits |= kControl;
  if (held(XK_Alt_L) || held(XK_Alt_R)) bits |= kAlt;
  return bits;
}

bool X11Display::AnyInputDown() {
  // Held now: the keymap and the pointer's buttons. Pressed since the last
  // call: key and button presses that reached our own windows.
  bool pressed = inputSeen_;
  inputSeen_ = false;
  char keys[32];
  XQueryKeymap(d_, keys);
  for (char k : keys) pressed = pressed || k != 0;
  Window r, c;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  XQueryPointer(d_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask);
  return pressed || (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
}

std::uint64_t X11Display::KeyboardFocus() {
  Window focus;
  int revert;
  XGetInputFocus(d_, &focus, &revert);
  return focus;
}

void X11Display::RestoreKeyboardFocus(std::uint64_t focus) {
  // Reverting to the pointer keeps the keyboard alive if the window goes.
  ScopedErrorTrap trap(d_);
  XSetInputFocus(d_, static_cast<Window>(focus), RevertToPointerRoot, CurrentTime);
  if (trap.Failed()) XSetInputFocus(d_, PointerRoot, RevertToPointerRoot, CurrentTime);
}

// Puts back the focus the window found, if the window still has it.
void X11Display::GiveBackFocus(Window id, const WindowState& w) {
  if (!w.tookFocus || w.focusBefore == id) return;
  Window focus;
  int revert;
  XGetInputFocus(d_, &focus, &revert);
  if (focus == id) RestoreKeyboardFocus(w.focusBefore);
}

}  // namespace platform
