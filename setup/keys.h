// The keys the settings program acts on, as key events carry them (Windows
// virtual-key codes, whatever the system), and the modifier bits of key and
// character events.
#pragma once

#include "platform/platform.h"

namespace keys {

constexpr int kTab = 0x09;
constexpr int kEnter = 0x0D;
constexpr int kEscape = 0x1B;
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kLeft = 0x25;
constexpr int kRight = 0x27;
constexpr int kInsert = 0x2D;
constexpr int kDelete = 0x2E;
constexpr int kLetterV = 0x56;
constexpr int kNumpad0 = 0x60;

// The character event of the Backspace key.
constexpr int kBackspaceCharacter = 0x08;

// Modifier bits, as the platform sets them.
constexpr int kShift = platform::kShift;
constexpr int kControl = platform::kControl;
constexpr int kAlt = platform::kAlt;

}  // namespace keys
