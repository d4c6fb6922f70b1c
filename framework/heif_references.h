// What a HEIF file's derived pictures (grids, overlays, identities) are
// made of. libheif 1.15 decodes a derived picture's parts without asking
// whether each is a picture it knows: one made of any other item stops the
// program on an assertion. This reads the references ('iref') itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when every item a derived picture is made of ('dimg') is a picture
// of a kind the library decodes, or the file has no references; else what
// is wrong, as "a picture made of item 1, of a kind it cannot decode
// ('hvc2')". Tables that cannot be read are left to the other checks.
std::string HeifPartsNotDecodable(const std::uint8_t* data, std::size_t size);
