// The shuffled list of picture files still to show in this cycle.
#pragma once

#include <string>
#include <utility>
#include <vector>

class OWindow;

// What one scan of the picture folders found.
struct OPictureScan {
  std::vector<std::string> paths;  // clips, then photos, in the order listed
  // Why the photo folder gave no photo ("" when it gave some or none was set).
  std::string photoFolderProblem;
};

// The scan: the ".clp" files of `clipFolders`, then the JPEG and PNG files
// below `photoFolder` (subfolders included; "" for none).
OPictureScan ScanPictureFolders(const std::vector<std::string>& clipFolders, const std::string& photoFolder);

class OPlaylist {
 public:
  explicit OPlaylist(std::string folder = "clp") : folders_{std::move(folder)} {}

  // Clips come from all these folders together, one cycle over all.
  void SetFolders(std::vector<std::string> folders) {
    folders_ = std::move(folders);
    playlist.clear();
  }

  // The path of the next picture (a clip folder + "/" + name, or a photo's
  // path). When there is no picture at all, asks `window` to quit with 255
  // and returns false.
  bool NextPicture(std::string* path, OWindow* window);
  // Fills the list from the clip folder and the photo folder, then shuffles it.
  void ScanPictures() { Fill(ScanPictureFolders(folders_, photoFolder_).paths); }
  // Fills the list with the paths a scan found, then shuffles it.
  void Fill(std::vector<std::string> paths);
  // Adds the JPEG and PNG files below `folder` (subfolders included) to
  // every scan; "" for none.
  void SetPhotoFolder(std::string folder) { photoFolder_ = std::move(folder); }
  const std::vector<std::string>& Folders() const { return folders_; }
  const std::string& PhotoFolder() const { return photoFolder_; }
  // How many names the last scan found.
  int LastScanCount() const { return lastScanCount_; }

  // Paths of the pictures still to show in this cycle; the next is the last.
  std::vector<std::string> playlist;

 private:
  std::vector<std::string> folders_;
  std::string photoFolder_;
  int lastScanCount_ = 0;
};
