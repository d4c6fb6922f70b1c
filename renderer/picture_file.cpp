#include "renderer/picture_file.h"

#include <strings.h>

#include <memory>

#include "framework/photo.h"
#include "renderer/sketch.h"

bool LoadPictureFile(const std::string& path, OClip* clip, std::string* why, OPhotoDate* taken) {
  *taken = OPhotoDate();
  if (path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".clp") == 0) {
    const bool loaded = clip->Load(path.c_str());
    OBitmap* image = clip->FirstImage();
    if (!loaded || !image || !image->HasPixels()) {
      *why = "not a readable clip";
      return false;
    }
    // A picture larger than the preparation takes is scaled here as the
    // preparation would scale it: it then crosses to the window's thread,
    // and waits there for its turn, at its prepared size.
    OBitmap fitted;
    if (ScaledForSketch(*image) && !(ScaleForSketch(*image, &fitted) && image->Share(&fitted))) {
      *why = "no memory for the picture";
      return false;
    }
    return true;
  }
  auto photo = std::make_unique<OBitmap>();
  OPhotoInfo info;
  if (!ReadPhoto(path, OPhotoRequest(), photo.get(), &info, why)) return false;
  *taken = info.taken;
  clip->AddFrame(photo.release());
  return true;
}
