// What the Wayland tests and their helper programs (a plain window, a
// pointer device) agree on.
#pragma once

#include <cstdint>

// The colour of the plain window: no pencil, paper or blend of them has a
// blue channel this high with a red this low.
constexpr std::uint32_t kPlainWindowColor = 0x20C0F0;
constexpr const char* kPlainWindowAppId = "velloria-test-window";
