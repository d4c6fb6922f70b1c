#pragma once

namespace platform {
// Windows virtual-key code for an unshifted X keysym; 0 when it has none.
int VirtualKeyFromKeysym(unsigned long keysym);
}  // namespace platform
