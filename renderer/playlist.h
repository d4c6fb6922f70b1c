// The shuffled list of picture files still to show in this cycle.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// What one scan of the picture folders found.
struct OPictureScan {
  std::vector<std::string> paths;  // clips, then photos, in the order listed
  // Why the photo folder gave no photo ("" when it gave some or none was set).
  std::string photoFolderProblem;
};

// The scan: the ".clp" files of `clipFolders`, then the JPEG and PNG files
// below `photoFolder` (subfolders included; "" for none).
OPictureScan ScanPictureFolders(const std::vector<std::string>& clipFolders, const std::string& photoFolder);

// The pictures of one cycle, each shown once, in a shuffled order; the
// picture feed takes them one by one and starts the next cycle from a scan.
class OPlaylist {
 public:
  explicit OPlaylist(std::string folder = "clp") : folders_{std::move(folder)} {}

  // Clips come from all these folders together, one cycle over all.
  void SetFolders(std::vector<std::string> folders) {
    folders_ = std::move(folders);
    cycle_.clear();
  }
  // Adds the JPEG and PNG files below `folder` (subfolders included) to
  // every scan; "" for none.
  void SetPhotoFolder(std::string folder) { photoFolder_ = std::move(folder); }
  const std::vector<std::string>& Folders() const { return folders_; }
  const std::string& PhotoFolder() const { return photoFolder_; }

  // A new cycle: the paths a scan found, shuffled.
  void Fill(std::vector<std::string> paths);
  // How many names the last scan found.
  int LastScanCount() const { return lastScanCount_; }

  // How many pictures of this cycle are still to show.
  std::size_t Left() const { return cycle_.size(); }
  // The picture whose turn comes after `n` others (0: the next); n < Left().
  const std::string& Ahead(std::size_t n) const { return cycle_[cycle_.size() - 1 - n]; }
  // The next picture has had its turn.
  void TakeNext() { cycle_.pop_back(); }
  // `path` has its turn again, last of this cycle.
  void PutLast(const std::string& path) { cycle_.insert(cycle_.begin(), path); }
  // The pictures for which `later` holds go to the end of the cycle, in the
  // order they had.
  void PutLastWhere(const std::function<bool(const std::string&)>& later);
  // The rest of this cycle is given up.
  void EndCycle() { cycle_.clear(); }

 private:
  std::vector<std::string> folders_;
  std::string photoFolder_;
  int lastScanCount_ = 0;
  // The pictures still to show in this cycle; the next is the last.
  std::vector<std::string> cycle_;
};
