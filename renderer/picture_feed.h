// The playlist's pictures as the sketch cycle takes them: scanned and read
// by the reader thread, each read started ahead of its turn in the
// playlist's order, so that the order and the random draws stay those of
// reading each picture when its turn comes.
#pragma once

#include <cstddef>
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
  // The next picture of the playlist. An empty playlist is refilled from a
  // scan and shuffled when the scan comes in.
  Result Next(OReadPicture* picture);
  // Waits up to `ms` milliseconds for the reader to answer.
  void Wait(int ms) { reader_.WaitForAnswer(ms); }
  // Gives up the reading at the program's end.
  void End() { reader_.End(); }

  // Reads started ahead of their turn: failures are quick to skip, and a
  // decoded picture waits for its turn while the one before it is drawn.
  static constexpr std::size_t kReadAhead = 64;

 private:
  void AskAhead();
  OPlaylist* playlist_;
  OPictureReader reader_;
  bool scanning_ = false;
  // How many paths from the playlist's end the reader was given.
  std::size_t asked_ = 0;
  // Photo-folder problems already told, each once a run.
  std::set<std::string> toldProblems_;
};
