// The Win32 backend: the pointer's position and the cursor.
#include "platform/win32/win32_backend.h"

namespace platform {

void Win32Display::ShowCursor(WindowId, bool show) {
  // The system keeps a count; we move it by one step at most.
  if (show == cursorShown_) return;
  cursorShown_ = show;
  ::ShowCursor(show ? TRUE : FALSE);
}

bool Win32Display::PointerInWindow(WindowId id, int* x, int* y) {
  POINT p;
  if (!GetCursorPos(&p) || !ScreenToClient(ToHwnd(id), &p)) return false;
  *x = p.x;
  *y = p.y;
  return true;
}

bool Win32Display::PointerOnScreen(int* x, int* y) {
  POINT p;
  if (!GetCursorPos(&p)) return false;
  *x = p.x;
  *y = p.y;
  return true;
}

}  // namespace platform
