// The backends, each opened on its own. OpenDisplay() and OpenHostDisplay()
// choose among them; tests open a second connection with them to play
// another program.
#pragma once

#include <memory>
#include <string>

#include "platform/host_display.h"

namespace platform {

std::unique_ptr<HostDisplay> CreateX11Display();    // nullptr when no X server answers
std::unique_ptr<Display> CreateWaylandDisplay();    // nullptr when no compositor answers
std::unique_ptr<HostDisplay> CreateWin32Display();  // Windows builds only
std::unique_ptr<HostDisplay> CreateHeadlessDisplay(int screenWidth, int screenHeight);
// No window opens on it, and MessageBox says on stderr why (`reason`).
std::unique_ptr<HostDisplay> CreateNoServerDisplay(const std::string& reason);

// VELLORIA_PLATFORM, the backend the environment asks for; nullptr when it
// is unset or empty.
const char* ForcedPlatform();

}  // namespace platform
