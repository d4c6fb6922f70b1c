// The renderer's file work away from the window's thread: the scan of the
// picture folders, and reading and decoding pictures, answered in the order
// asked.
// The window's thread only asks and takes answers, so a slow or stalled
// disk never holds up its ticks, its input or its end.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/clip.h"
#include "framework/exif.h"
#include "platform/worker_process.h"
#include "renderer/playlist.h"

// One picture read for preparation.
struct OReadPicture {
  std::string path;
  std::unique_ptr<OClip> clip;  // null when there is no picture to prepare
  std::string why;              // then: the reason
  OPhotoDate taken;             // a photo's date taken, when it has one
};

class OPictureReader {
 public:
  OPictureReader();
  // Leaves the work where it stands: a read stuck in the kernel never holds
  // up the window's thread or the program's end.
  ~OPictureReader();
  OPictureReader(const OPictureReader&) = delete;
  OPictureReader& operator=(const OPictureReader&) = delete;

  // Starts the helper process now rather than at the first job: it is a
  // copy of this process, and pages this process writes after the copy are
  // held twice, so it best starts before the large buffers are made.
  void Start() { EnsureStarted(); }
  // Scans the clip folders (".clp" files) and the photo folder (JPEG and
  // PNG files, subfolders too; "" for none).
  void StartScan(const std::vector<std::string>& clipFolders, const std::string& photoFolder);
  bool TakeScan(OPictureScan* scan);
  // Reads and decodes a picture file; answers come in the order asked. The
  // reader decodes ahead while at most one decoded picture waits untaken.
  void StartRead(const std::string& path);
  bool TakeRead(OReadPicture* picture);
  // True when the next answer is there: a scan's, or else a read's.
  bool AnswerWaiting();
  // Waits up to `ms` milliseconds for an answer to arrive.
  void WaitForAnswer(int ms);
  // Gives up the work at the program's end (as the destructor does).
  void End();

  struct Job;  // one scan or read asked for

 private:
  struct Shared;
  // Where the work is done: a helper process (its reads stuck in the kernel
  // hold up nothing of this process), else a thread, else here and now.
  enum class Mode { None, Helper, Thread, Here };
  // The thread's loop; it holds its own share of the state.
  static void Work(std::shared_ptr<Shared> shared);
  void EnsureStarted();
  void StartThread();
  // Hands jobs on and files the answers that came in.
  void Move();
  void Ask(Job job);
  std::shared_ptr<Shared> shared_;
  Mode mode_ = Mode::None;
  platform::WorkerProcess worker_;
  std::unique_ptr<Job> inFlight_;  // the job the helper works on
  std::thread thread_;             // the thread, until End joins or leaves it
};
