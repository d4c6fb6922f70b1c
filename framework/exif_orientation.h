// The orientation tag of an EXIF block, as cameras and phones write it.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads tag 0x0112 of the first image directory from the body of a JPEG
// APP1 segment ("Exif\0\0" and a TIFF structure). Gives 1 to 8, or 1
// (as stored) when the block has no valid orientation.
int ExifOrientation(const std::uint8_t* data, std::size_t size);
