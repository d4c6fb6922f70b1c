// The Win32 backend: reading the clipboard as CF_OEMTEXT text.
#include "platform/win32/win32_backend.h"

#include <cstring>

namespace platform {

// Copies the clipboard's CF_OEMTEXT data into the caller's string, stopping at the terminator or
// the end of the block, whichever comes first; on failure it returns false and leaves the string
// alone.
bool Win32Display::ClipboardText(std::string* text) {
  HWND owner = windows_.empty() ? nullptr : ToHwnd(windows_.begin()->first);
  if (!OpenClipboard(owner)) return false;
  bool found = false;
  if (HANDLE data = GetClipboardData(CF_OEMTEXT)) {
    if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
      *text = std::string(chars, strnlen(chars, GlobalSize(data)));
      GlobalUnlock(data);
      found = true;
    }
  }
  CloseClipboard();
  return found;
}

}  // namespace platform
