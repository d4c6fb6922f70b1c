// Which backend the programs get on Windows: Win32's, or the headless one
// where VELLORIA_PLATFORM asks for it.
#include <cstring>

#include "platform/backends.h"

namespace platform {

std::unique_ptr<Display> OpenDisplay(DisplayChoice) { return OpenHostDisplay(); }

std::unique_ptr<HostDisplay> OpenHostDisplay() {
  const char* forced = ForcedPlatform();
  if (forced && std::strcmp(forced, "headless") == 0) return CreateHeadlessDisplay(1024, 768);
  return CreateWin32Display();
}

// The started programs find the same backend without being told.
void PassDisplayToChildren(const HostDisplay&) {}

}  // namespace platform
