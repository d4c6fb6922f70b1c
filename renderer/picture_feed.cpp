#include "renderer/picture_feed.h"

#include <cstdio>
#include <utility>

#include "framework/printable_name.h"

OPictureFeed::Result OPictureFeed::Next(OReadPicture* picture, const void* taker) {
  OPlaylist& list = *playlist_;
  if (scanning_) {
    OPictureScan scan;
    if (!reader_.TakeScan(&scan)) return Result::Waiting;
    scanning_ = false;
    if (!scan.photoFolderProblem.empty() && toldProblems_.insert(scan.photoFolderProblem).second)
      std::fprintf(stderr, "velloria: photo folder %s: %s\n", PrintableName(playlist_->PhotoFolder()).c_str(),
                   scan.photoFolderProblem.c_str());
    playlist_->Fill(std::move(scan.paths));
    if (list.Left() == 0) return Result::NoPicture;
    PutShownLast(taker);
    // Fewer pictures than windows: some are shown twice at once.
    takeShown_ = !AnyNotShownByOther(taker);
  } else if (list.Left() == 0) {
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
      list.EndCycle();
      StartScan();
      return Result::Waiting;
    }
    if (!reader_.TakeRead(picture)) return Result::Waiting;
    list.TakeNext();
    --asked_;
    if (takeShown_ || !ShownByOther(picture->path, taker)) break;
    // Its turn comes again at the cycle's end; a picture no other window
    // shows is further on.
    list.PutLast(picture->path);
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
  for (std::size_t n = 0; n < playlist_->Left(); ++n)
    if (!ShownByOther(playlist_->Ahead(n), taker)) return true;
  return false;
}

void OPictureFeed::PutShownLast(const void* taker) {
  // What others show has its turn last in this cycle, in the shuffled
  // order. No read of the new cycle has been asked yet.
  playlist_->PutLastWhere([&](const std::string& path) { return ShownByOther(path, taker); });
}

void OPictureFeed::AskAhead() {
  while (asked_ < kReadAhead && asked_ < playlist_->Left()) {
    reader_.StartRead(playlist_->Ahead(asked_));
    ++asked_;
  }
}
