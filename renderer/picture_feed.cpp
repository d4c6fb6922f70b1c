#include "renderer/picture_feed.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "framework/printable_name.h"

OPictureFeed::Result OPictureFeed::Next(OReadPicture* picture, const void* taker) {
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
    PutShownFirst(taker);
    // Fewer pictures than windows: some are shown twice at once.
    takeShown_ = !AnyNotShownByOther(taker);
  } else if (list.empty()) {
    StartScan();
    return Result::Waiting;
  }
  AskAhead();
  for (;;) {
    // Answers to reads of a cycle given up.
    while (discard_ > 0) {
      OReadPicture dropped;
      if (!reader_.TakeRead(&dropped)) return Result::Waiting;
      --discard_;
    }
    // What is left of the cycle is all shown elsewhere: the next cycle at once.
    if (!takeShown_ && !AnyNotShownByOther(taker)) {
      discard_ = asked_;
      asked_ = 0;
      list.clear();
      StartScan();
      return Result::Waiting;
    }
    if (!reader_.TakeRead(picture)) return Result::Waiting;
    list.pop_back();
    --asked_;
    if (takeShown_ || !ShownByOther(picture->path, taker)) break;
    // Its turn comes again at the cycle's end; a picture no other window
    // shows is further on.
    list.insert(list.begin(), picture->path);
    AskAhead();
  }
  AskAhead();
  if (!picture->clip) return Result::Unreadable;
  shown_[taker] = picture->path;
  return Result::Picture;
}

void OPictureFeed::StartScan() {
  reader_.StartScan(playlist_->Folders(), playlist_->PhotoFolder());
  scanning_ = true;
}

bool OPictureFeed::ShownByOther(const std::string& path, const void* taker) const {
  for (const auto& [other, shown] : shown_)
    if (other != taker && shown == path) return true;
  return false;
}

bool OPictureFeed::AnyNotShownByOther(const void* taker) const {
  const std::vector<std::string>& list = playlist_->playlist;
  return std::any_of(list.begin(), list.end(), [&](const std::string& path) { return !ShownByOther(path, taker); });
}

void OPictureFeed::PutShownFirst(const void* taker) {
  // The list is taken from its end: what others show moves to its front,
  // in the shuffled order. No read of the new cycle has been asked yet.
  std::vector<std::string>& list = playlist_->playlist;
  std::stable_partition(list.begin(), list.end(), [&](const std::string& path) { return ShownByOther(path, taker); });
}

void OPictureFeed::AskAhead() {
  const std::vector<std::string>& list = playlist_->playlist;
  while (asked_ < kReadAhead && asked_ < list.size()) {
    reader_.StartRead(list[list.size() - 1 - asked_]);
    ++asked_;
  }
}
