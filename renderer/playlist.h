// The shuffled list of picture files still to show in this cycle.
#pragma once

#include <string>
#include <utility>
#include <vector>

class OWindow;

class OPlaylist {
 public:
  explicit OPlaylist(std::string folder = "clp") : folder_(std::move(folder)) {}

  // The path of the next picture ("clp/" + name, or a photo's path). When
  // there is no picture at all, asks `window` to quit with 255 and returns false.
  bool NextPicture(std::string* path, OWindow* window);
  // Fills the list from the clip folder and the photo folder, then shuffles it.
  void ScanPictures();
  // Adds the JPEG and PNG files below `folder` (subfolders included) to
  // every scan; "" for none.
  void SetPhotoFolder(std::string folder) { photoFolder_ = std::move(folder); }
  // How many names the last scan found.
  int LastScanCount() const { return lastScanCount_; }

  // Paths of the pictures still to show in this cycle; the next is the last.
  std::vector<std::string> playlist;

 private:
  std::string folder_;
  std::string photoFolder_;
  int lastScanCount_ = 0;
};
