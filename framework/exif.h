// The fields of an EXIF block the photo reader uses, as cameras and phones
// write them: the orientation and the date the photo was taken.
#pragma once

#include <cstddef>
#include <cstdint>

struct OPhotoDate {
  int year = 0, month = 0, day = 0;  // 0: none
  bool Known() const { return year != 0; }
};

struct OExifFields {
  int orientation = 1;  // tag 0x0112 of the first image directory: 1..8
  OPhotoDate taken;     // DateTimeOriginal (0x9003) of the EXIF directory
};

// Reads an EXIF block: a TIFF structure, with or without the "Exif\0\0"
// that starts it in a JPEG APP1 segment (HEIF and WebP files store it
// both ways). False when the bytes are no such block; fields it lacks, or
// holds out of range, keep their defaults.
bool ReadExif(const std::uint8_t* data, std::size_t size, OExifFields* fields);
