// A small tmpfs mounted for one test, so that a test can fill its table of
// files (inodes) the way a full disk is filled. Needs root; Mounted() says
// whether it worked.
#pragma once

#include <string>

class TinyFileSystem {
 public:
  // `files`: how many files and folders it can hold, its root folder included.
  TinyFileSystem(const std::string& mountPoint, int files);
  ~TinyFileSystem();
  bool Mounted() const { return mounted_; }
  // Makes empty files until no more fit: the table of files is then full.
  // Returns how many it made, or -1 when it stopped for another reason.
  int FillTable();
  // Writes one file until the disk is full: false when it stopped for
  // another reason.
  bool FillData();

 private:
  std::string mountPoint_;
  bool mounted_ = false;
};
