/*
 * Uses the playlist as a queue taken from its back, while the reader works ahead on the same
 * paths. Next settles a scan before it touches any reads, and an empty list starts a new scan.
 */
#include "renderer/picture_feed.h"

#include <cstdio>
#include <utility>

#include "framework/printable_name.h"

OPictureFeed::Result OPictureFeed::Next(OReadPicture* picture) {
  std::vector<std::string>& list = playlist_->playlist;
  if (scanning_) {
    OPictureScan scan;
    if (!reader_.TakeScan(&scan)) return Result::Waiting;
    scanning_ = false;
    if (!scan.photoFolderProblem.empty() && toldProblems_.insert(scan.photoFolderProblem).second)
      std::fprintf(stderr, "velloria: photo folder %s: %s\n", PrintableName(playlist_->PhotoFolder()).c_str(),
                   scan.photoFolderProblem.c_str());
    playlist_->Fill(std::move(scan.paths));
    if (list.empty()) return Result::NoPicture;
  } else if (list.empty()) {
    reader_.StartScan(playlist_->Folders(), playlist_->PhotoFolder());
    scanning_ = true;
    return Result::Waiting;
  }
  AskAhead();
  if (!reader_.TakeRead(picture)) return Result::Waiting;
  // Answers come in the order asked, so this one belongs to the last path; list and count must
  // shrink together.
  list.pop_back();
  --asked_;
  AskAhead();
  return picture->clip ? Result::Picture : Result::Unreadable;
}

void OPictureFeed::AskAhead() {
  const std::vector<std::string>& list = playlist_->playlist;
  while (asked_ < kReadAhead && asked_ < list.size()) {
    // With 5 paths and asked_ at 2, this asks for list[2].
    reader_.StartRead(list[list.size() - 1 - asked_]);
    ++asked_;
  }
}
