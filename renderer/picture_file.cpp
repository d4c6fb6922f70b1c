#include "renderer/picture_file.h"

#include <strings.h>

#include "framework/photo.h"

bool LoadPictureFile(const std::string& path, OClip* clip, std::string* why, OPhotoDate* taken) {
  *taken = OPhotoDate();
  if (path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".clp") == 0) {
    const bool loaded = clip->Load(path.c_str());
    const OBitmap* image = clip->FirstImage();
    if (loaded && image && image->HasPixels()) return true;
    *why = "not a readable clip";
    return false;
  }
  auto* photo = new OBitmap;
  OPhotoInfo info;
  if (!ReadPhoto(path, OPhotoRequest(), photo, &info, why)) {
    delete photo;
    return false;
  }
  *taken = info.taken;
  clip->AddFrame(photo);
  return true;
}
