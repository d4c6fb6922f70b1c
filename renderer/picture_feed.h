// The playlist's pictures as the sketch cycle takes them: scanned and read
// by the reader thread, each read started ahead of its turn in the
// playlist's order, so that the order and the random draws stay those of
// reading each picture when its turn comes.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "renderer/picture_reader.h"
#include "renderer/playlist.h"

class OPictureFeed {
 public:
  explicit OPictureFeed(OPlaylist* playlist) : playlist_(playlist) {}

  enum class Result {
    Picture,     // `picture` holds the next picture
    Unreadable,  // `picture` names a file with no picture, and why
    Waiting,     // the reader is still at work: ask again
    NoPicture,   // the folders hold no picture at all
  };
  // The next picture of the playlist for `taker` (the window that will show
  // it; several may share one feed). An empty playlist is refilled from a
  // scan and shuffled when the scan comes in; the pictures that the other
  // takers show then go to the far end of the new cycle, so that no two
  // takers show the same picture at once while the pictures number at
  // least the takers: a picture shown elsewhere waits for the cycle's end,
  // and a cycle whose rest is all shown elsewhere ends at once.
  Result Next(OReadPicture* picture, const void* taker = nullptr);
  // The taker shows nothing any more (its window is gone).
  void Forget(const void* taker) { shown_.erase(taker); }
  // Starts the reader (before the windows' large buffers are made).
  void Start() { reader_.Start(); }
  // Waits up to `ms` milliseconds for the reader to answer.
  void Wait(int ms) { reader_.WaitForAnswer(ms); }
  // Gives up the reading at the program's end.
  void End() { reader_.End(); }

  // Reads started ahead of their turn: failures are quick to skip, and a
  // decoded picture waits for its turn while the one before it is drawn.
  static constexpr std::size_t kReadAhead = 64;

 private:
  void AskAhead();
  void StartScan();
  bool ShownByOther(const std::string& path, const void* taker) const;
  bool AnyNotShownByOther(const void* taker) const;
  void PutShownLast(const void* taker);
  OPlaylist* playlist_;
  OPictureReader reader_;
  bool scanning_ = false;
  // How many paths from the playlist's end the reader was given.
  std::size_t asked_ = 0;
  // Answers still to come for reads of a cycle cut short.
  std::size_t discard_ = 0;
  // This cycle has fewer pictures than takers: any is taken.
  bool takeShown_ = false;
  // The picture each taker shows now.
  std::map<const void*, std::string> shown_;
  // Photo-folder problems already told, each once a run.
  std::set<std::string> toldProblems_;
};
