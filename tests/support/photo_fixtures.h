// Photo files made byte by byte for the tests: EXIF orientations and headers
// that declare sizes their data does not hold.
#pragma once

#include <string>

// `jpeg` with an EXIF block carrying `orientation` right after its start marker.
std::string WithExifOrientation(const std::string& jpeg, int orientation);
// `jpeg` with the size in its frame header replaced.
std::string JpegDeclaring(const std::string& jpeg, int width, int height);
// A PNG whose header declares width x height and whose data holds one
// compressed row of a grey picture.
std::string PngDeclaring(int width, int height);
// A picture no two turns of which look alike: a gradient from white at the
// top to black at the bottom, with a red block in the top-left corner, made by
// ImageMagick; its path.
std::string MakeAsymmetricJpeg(const std::string& path, int width, int height);
