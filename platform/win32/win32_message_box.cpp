// The Win32 backend: the system's message box.
#include "platform/win32/win32_backend.h"

#include <cstdio>

namespace platform {

void Win32Display::MessageBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

}  // namespace platform
