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
  bool pressed = inputSeen_;
  inputSeen_ = false;
  // The input hooks see every key and button pressed since they were set:
  // the key table is read once they are set (keys held since before), and
  // then every few seconds only, in case the system dropped them (it does
  // with a hook that keeps it waiting too long). Without them, every time.
  const DWORD now = GetTickCount();
  constexpr DWORD kHookedReadMs = 5000;
  if (hooks_.keyboard && hooks_.keysRead && now - hooks_.keysReadAt < kHookedReadMs) return pressed;
  hooks_.keysRead = true;
  hooks_.keysReadAt = now;
  // Every code is read, so that the "pressed since" bits are all cleared.
  for (int key = 1; key <= 254; ++key)
    if (GetAsyncKeyState(key) != 0) pressed = true;
  return pressed;
}

void Win32Display::RestoreKeyboardFocus(std::uint64_t focus) {
  HWND window = ToHwnd(focus);
  if (window && IsWindow(window)) SetForegroundWindow(window);
}

}  // namespace platform
