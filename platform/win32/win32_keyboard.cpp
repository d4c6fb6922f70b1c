// The Win32 backend: held keys, input seen since the last look, and the keyboard
// focus.
#include "platform/win32/win32_backend.h"

namespace platform {

int Win32Display::ModifierState() {
  int bits = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) bits |= kShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) bits |= kControl;
  if (GetKeyState(VK_MENU) & 0x8000) bits |= kAlt;
  return bits;
}

bool Win32Display::AnyInputDown() {
  // Every code is read, so that the "pressed since" bits are all cleared.
  bool pressed = inputSeen_;
  inputSeen_ = false;
  for (int key = 1; key <= 254; ++key)
    if (GetAsyncKeyState(key) != 0) pressed = true;
  return pressed;
}

void Win32Display::RestoreKeyboardFocus(std::uint64_t focus) {
  HWND window = ToHwnd(focus);
  if (window && IsWindow(window)) SetForegroundWindow(window);
}

}  // namespace platform
