// Photo files made byte by byte for the tests: EXIF orientations and headers
// that declare sizes their data does not hold.
#pragma once

#include <string>

// `jpeg` with an EXIF block carrying `orientation` right after its start marker.
std::string WithExifOrientation(const std::string& jpeg, int orientation);
// `jpeg` with an EXIF block whose first directory holds `orientation` and
// whose EXIF directory holds DateTimeOriginal `taken` ("2019:07:14 09:30:00").
std::string WithExifDateTaken(const std::string& jpeg, int orientation, const std::string& taken);
// `jpeg` with an APP1 segment of "Exif\0\0" and `tiff` after its start marker.
std::string WithExifBlock(const std::string& jpeg, const std::string& tiff);
// `jpeg` with the size in its frame header replaced.
std::string JpegDeclaring(const std::string& jpeg, int width, int height);
// A PNG whose header declares width x height and whose data holds one
// compressed row of a grey picture.
std::string PngDeclaring(int width, int height);
// A picture no two turns of which look alike: a gradient from white at the
// top to black at the bottom, with a red block in the top-left corner, made by
// ImageMagick; its path.
std::string MakeAsymmetricJpeg(const std::string& path, int width, int height);
// A copy of the JPEG at `jpeg` in the format of `path`'s extension, made by
// the formats' own encoders: .heic and .avif by heif-enc, .webp by cwebp
// (its EXIF kept: heif-enc keeps it too); false when the encoder fails.
bool ConvertPhoto(const std::string& jpeg, const std::string& path);
// `file` (a HEIC or AVIF, or a WebP with a VP8X header) declaring
// width x height pixels in its header; empty when there is no such field.
std::string HeaderDeclaring(const std::string& file, int width, int height);
