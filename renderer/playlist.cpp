/*
 * Gathers the picture paths of a cycle, shuffles them and reorders what is left. The scan touches
 * no playlist state; its paths reach the playlist through Fill, and the back of that list is shown
 * next.
 */
#include "renderer/playlist.h"

#include <algorithm>
#include <utility>

#include "framework/photo.h"
#include "platform/files.h"
#include "renderer/random.h"

OPictureScan ScanPictureFolders(const std::vector<std::string>& clipFolders, const std::string& photoFolder) {
  OPictureScan scan;
  for (const std::string& folder : clipFolders)
    for (const std::string& name : platform::ListFilesWithExtension(folder, ".clp"))
      scan.paths.push_back(folder + "/" + name);
  if (photoFolder.empty()) return scan;
  switch (platform::KindOfPath(photoFolder)) {
    case platform::PathKind::Missing: scan.photoFolderProblem = "no such folder"; return scan;
    case platform::PathKind::Other: scan.photoFolderProblem = "not a folder"; return scan;
    case platform::PathKind::Folder: break;
  }
  // Only names are kept: a photo is read when its turn comes.
  const std::size_t clips = scan.paths.size();
  for (std::string& path : platform::ListFilesRecursively(photoFolder, kPhotoExtensions))
    scan.paths.push_back(std::move(path));
  // Clips alone don't count: 3 clips and no photos leave the size at 3, and the reason is set.
  if (scan.paths.size() == clips) scan.photoFolderProblem = std::string("no photos (") + kPhotoFormatNames + ") in it";
  return scan;
}

void OPlaylist::Fill(std::vector<std::string> paths) {
  cycle_ = std::move(paths);
  lastScanCount_ = static_cast<int>(cycle_.size());
  const int count = lastScanCount_;
  // Gives 0 to 5; at 0 the scan order stands, so the path listed last is next.
  const int passes = RandomBelow(6);
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = 0; i < count; ++i) {
      const int j = RandomBelow(count);
      if (j != i) std::swap(cycle_[i], cycle_[j]);
    }
  }
}

// With a, b, c, d stored and `later` true for b and d, the result b, d, a, c plays c, a, d, b.
void OPlaylist::PutLastWhere(const std::function<bool(const std::string&)>& later) {
  // Taken from the back: the front is where the cycle ends.
  std::stable_partition(cycle_.begin(), cycle_.end(), later);
}
