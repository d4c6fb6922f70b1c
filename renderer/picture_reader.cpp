#include "renderer/picture_reader.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "renderer/picture_file.h"

struct OPictureReader::Job {
  bool scan = false;
  std::vector<std::string> clipFolders;  // scan
  std::string photoFolder;               // scan
  std::string path;                      // read
};

struct OPictureReader::Shared {
  std::mutex mutex;
  std::condition_variable work, answered;
  std::deque<Job> jobs;
  std::optional<OPictureScan> scan;
  std::deque<OReadPicture> reads;
  int decodedWaiting = 0;  // answers in `reads` that hold a picture
  bool stop = false;

  // Whether the thread may take the next job: reads wait while a decoded
  // picture is still untaken, so at most one is held ahead of its turn.
  bool JobReady() const { return !jobs.empty() && (jobs.front().scan || decodedWaiting == 0); }

  // Does the job; called without the lock held.
  void Answer(Job job, std::unique_lock<std::mutex>& lock) {
    if (job.scan) {
      OPictureScan found = ScanPictureFolders(job.clipFolders, job.photoFolder);
      lock.lock();
      scan = std::move(found);
    } else {
      OReadPicture read;
      read.path = std::move(job.path);
      auto clip = std::make_unique<OClip>();
      if (LoadPictureFile(read.path, clip.get(), &read.why)) read.clip = std::move(clip);
      lock.lock();
      if (read.clip) ++decodedWaiting;
      reads.push_back(std::move(read));
    }
    answered.notify_all();
  }

  // Without a thread: the jobs that may run, run here and now.
  void RunReadyJobs(std::unique_lock<std::mutex>& lock) {
    while (JobReady()) {
      Job next = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      Answer(std::move(next), lock);
    }
  }
};

OPictureReader::OPictureReader() : shared_(std::make_shared<Shared>()) {}

OPictureReader::~OPictureReader() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->stop = true;
  shared_->work.notify_all();
  // The thread holds its own share of the state and ends by itself once its
  // current job returns; it is not waited for.
}

void OPictureReader::EnsureThread() {
  if (started_ || inline_) return;
  try {
    std::thread(Work, shared_).detach();
    started_ = true;
  } catch (const std::system_error&) {
    inline_ = true;  // no thread to be had: the jobs run where they are asked
  }
}

void OPictureReader::Ask(Job job) {
  EnsureThread();
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->jobs.push_back(std::move(job));
  if (inline_) shared_->RunReadyJobs(lock);
  else shared_->work.notify_one();
}

void OPictureReader::StartScan(const std::vector<std::string>& clipFolders, const std::string& photoFolder) {
  Job job;
  job.scan = true;
  job.clipFolders = clipFolders;
  job.photoFolder = photoFolder;
  Ask(std::move(job));
}

bool OPictureReader::TakeScan(OPictureScan* scan) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (!shared_->scan) return false;
  *scan = std::move(*shared_->scan);
  shared_->scan.reset();
  return true;
}

void OPictureReader::StartRead(const std::string& path) {
  Job job;
  job.path = path;
  Ask(std::move(job));
}

bool OPictureReader::TakeRead(OReadPicture* picture) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  if (shared_->reads.empty()) return false;
  *picture = std::move(shared_->reads.front());
  shared_->reads.pop_front();
  if (picture->clip) --shared_->decodedWaiting;
  if (inline_) shared_->RunReadyJobs(lock);
  else shared_->work.notify_one();
  return true;
}

bool OPictureReader::AnswerWaiting() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->scan || !shared_->reads.empty();
}

void OPictureReader::WaitForAnswer(int ms) const {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->answered.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return shared_->scan || !shared_->reads.empty(); });
}

void OPictureReader::Work(std::shared_ptr<Shared> shared) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    shared->work.wait(lock, [&] { return shared->stop || shared->JobReady(); });
    if (shared->stop) return;
    Job job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    lock.unlock();
    shared->Answer(std::move(job), lock);
  }
}
