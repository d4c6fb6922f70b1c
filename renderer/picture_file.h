// One picture of the playlist read for preparation: a clip file, or a photo.
#pragma once

#include <string>

#include "framework/clip.h"
#include "framework/exif.h"

// Loads `path` into `clip`: a ".clp" file as a clip, anything else as a
// photo (JPEG, PNG, HEIC, AVIF or WebP) fitted for sketching, as the clip's one frame. False,
// with the reason in `why`, when there is no picture to prepare. `taken`
// gets a photo's date taken (none for a clip).
bool LoadPictureFile(const std::string& path, OClip* clip, std::string* why, OPhotoDate* taken);
