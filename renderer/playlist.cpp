#include "renderer/playlist.h"

#include <utility>

#include "framework/window.h"
#include "platform/files.h"
#include "renderer/random.h"

bool OPlaylist::NextPicture(std::string* path, OWindow* window) {
  if (playlist.empty()) ScanPictures();
  if (playlist.empty()) {
    if (window) window->PostQuit(255);
    return false;
  }
  *path = std::move(playlist.back());
  playlist.pop_back();
  return true;
}

void OPlaylist::ScanPictures() {
  for (const std::string& folder : folders_)
    for (const std::string& name : platform::ListFilesWithExtension(folder, ".clp")) playlist.push_back(folder + "/" + name);
  // Only names are kept: a photo is read when its turn comes.
  if (!photoFolder_.empty())
    for (std::string& path : platform::ListFilesRecursively(photoFolder_, {".jpg", ".jpeg", ".png"}))
      playlist.push_back(std::move(path));
  lastScanCount_ = static_cast<int>(playlist.size());
  const int count = lastScanCount_;
  const int passes = RandomBelow(6);
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = 0; i < count; ++i) {
      const int j = RandomBelow(count);
      if (j != i) std::swap(playlist[i], playlist[j]);
    }
  }
}
