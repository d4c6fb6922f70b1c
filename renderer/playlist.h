// The shuffled list of picture files still to show in this cycle.
#pragma once

#include <string>
#include <vector>

class OWindow;

class OPlaylist {
 public:
  explicit OPlaylist(std::string folder = "clp") : folder_(std::move(folder)) {}

  // The path of the next picture ("clp/" + name). When the folder has no
  // picture at all, asks `window` to quit with 255 and returns false.
  bool NextPicture(std::string* path, OWindow* window);
  // Fills the list from the folder, then shuffles it.
  void ScanPictures();
  // How many names the last scan found.
  int LastScanCount() const { return lastScanCount_; }

  std::vector<std::string> playlist;

 private:
  std::string folder_;
  int lastScanCount_ = 0;
};
