// The arithmetic of a covering surface's pixels, apart from the connection.
#pragma once

#include <cstdint>

namespace platform {

// The pixels of a covering surface along one side `logical` long: times the
// fractional scale `scale120` (in 120ths, rounded half away from zero) where
// one is given, else times the integer `scale`.
int PixelExtent(int logical, int scale, std::uint32_t scale120);
// The fractional scale (in 120ths) that shows `pixels` over `logical`: the
// guess a surface goes by until the compositor names its scale.
std::uint32_t Scale120(int pixels, int logical);

}  // namespace platform
