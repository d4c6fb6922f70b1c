#include "renderer/picture_reader.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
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

namespace {

struct SAnswer {
  bool scan = false;
  OPictureScan found;  // scan
  OReadPicture read;   // read
};

SAnswer Do(OPictureReader::Job& job);

// Jobs and answers as bytes, for a helper process: strings with a 4-byte
// length before them, numbers in 4 bytes, a picture as its size and its rows.
void PutNumber(std::string* out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}
void PutString(std::string* out, const std::string& s) {
  PutNumber(out, static_cast<std::uint32_t>(s.size()));
  out->append(s);
}

class SBytes {
 public:
  explicit SBytes(const std::string& bytes) : b_(bytes) {}
  std::uint32_t Number() {
    std::uint32_t n = 0;
    for (int i = 0; i < 4 && at_ < b_.size(); ++i)
      n |= static_cast<std::uint32_t>(static_cast<unsigned char>(b_[at_++])) << (8 * i);
    return n;
  }
  std::string String() { return Take(Number()); }
  std::string Take(std::size_t n) {
    n = std::min(n, b_.size() - at_);
    std::string s = b_.substr(at_, n);
    at_ += n;
    return s;
  }
  const char* Here() const { return b_.data() + at_; }
  std::size_t Left() const { return b_.size() - at_; }
  void Skip(std::size_t n) { at_ += std::min(n, Left()); }

 private:
  const std::string& b_;
  std::size_t at_ = 0;
};

std::string EncodeJob(const OPictureReader::Job& job) {
  std::string out(1, job.scan ? 'S' : 'R');
  if (job.scan) {
    PutNumber(&out, static_cast<std::uint32_t>(job.clipFolders.size()));
    for (const std::string& folder : job.clipFolders) PutString(&out, folder);
    PutString(&out, job.photoFolder);
  } else {
    PutString(&out, job.path);
  }
  return out;
}

OPictureReader::Job DecodeJob(const std::string& bytes) {
  OPictureReader::Job job;
  SBytes in(bytes);
  job.scan = in.Take(1) == "S";
  if (job.scan) {
    for (std::uint32_t i = 0, n = in.Number(); i < n && in.Left() > 0; ++i) job.clipFolders.push_back(in.String());
    job.photoFolder = in.String();
  } else {
    job.path = in.String();
  }
  return job;
}

std::string EncodeAnswer(const SAnswer& answer) {
  std::string out(1, answer.scan ? 'S' : 'R');
  if (answer.scan) {
    PutNumber(&out, static_cast<std::uint32_t>(answer.found.paths.size()));
    for (const std::string& path : answer.found.paths) PutString(&out, path);
    PutString(&out, answer.found.photoFolderProblem);
    return out;
  }
  PutString(&out, answer.read.path);
  PutString(&out, answer.read.why);
  PutNumber(&out, static_cast<std::uint32_t>(answer.read.taken.year));
  PutNumber(&out, static_cast<std::uint32_t>(answer.read.taken.month));
  PutNumber(&out, static_cast<std::uint32_t>(answer.read.taken.day));
  const OBitmap* image = answer.read.clip ? answer.read.clip->FirstImage() : nullptr;
  if (!image) return out;
  const int width = image->Width(), height = image->Height();
  PutNumber(&out, static_cast<std::uint32_t>(width));
  PutNumber(&out, static_cast<std::uint32_t>(height));
  out.reserve(out.size() + static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    out.append(reinterpret_cast<const char*>(image->Row(y)), static_cast<std::size_t>(width) * 3);
  return out;
}

SAnswer DecodeAnswer(const std::string& bytes) {
  SAnswer answer;
  SBytes in(bytes);
  answer.scan = in.Take(1) == "S";
  if (answer.scan) {
    for (std::uint32_t i = 0, n = in.Number(); i < n && in.Left() > 0; ++i) answer.found.paths.push_back(in.String());
    answer.found.photoFolderProblem = in.String();
    return answer;
  }
  answer.read.path = in.String();
  answer.read.why = in.String();
  answer.read.taken.year = static_cast<int>(in.Number());
  answer.read.taken.month = static_cast<int>(in.Number());
  answer.read.taken.day = static_cast<int>(in.Number());
  if (in.Left() < 8) return answer;
  const int width = static_cast<int>(in.Number()), height = static_cast<int>(in.Number());
  auto image = std::make_unique<OBitmap>();
  if (in.Left() != static_cast<std::size_t>(width) * height * 3 || !image->Create(width, height, -1)) {
    answer.read.why = "no memory for the picture";
    return answer;
  }
  for (int y = 0; y < height; ++y) {
    std::memcpy(image->Row(y), in.Here(), static_cast<std::size_t>(width) * 3);
    in.Skip(static_cast<std::size_t>(width) * 3);
  }
  answer.read.clip = std::make_unique<OClip>();
  answer.read.clip->AddFrame(image.release());
  return answer;
}

}  // namespace

struct OPictureReader::Shared {
  std::mutex mutex;
  std::condition_variable work, answered, ended;
  std::deque<Job> jobs;
  std::optional<OPictureScan> scan;
  std::deque<OReadPicture> reads;
  int decodedWaiting = 0;  // answers in `reads` that hold a picture
  bool stop = false;
  bool threadEnded = false;  // the thread has left its loop

  // Whether the next job may start: reads wait while a decoded picture is
  // still untaken, so at most one is held ahead of its turn.
  bool JobReady() const { return !jobs.empty() && (jobs.front().scan || decodedWaiting == 0); }

  // Files an answer; called with the lock held.
  void Deliver(SAnswer answer) {
    if (answer.scan) {
      scan = std::move(answer.found);
    } else {
      if (answer.read.clip) ++decodedWaiting;
      reads.push_back(std::move(answer.read));
    }
    answered.notify_all();
  }

  // Without a thread or a helper: the jobs that may run, run here and now.
  void RunReadyJobs(std::unique_lock<std::mutex>& lock) {
    while (JobReady()) {
      Job next = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      SAnswer answer = Do(next);
      lock.lock();
      Deliver(std::move(answer));
    }
  }
};

namespace {

SAnswer Do(OPictureReader::Job& job) {
  SAnswer answer;
  answer.scan = job.scan;
  if (job.scan) {
    answer.found = ScanPictureFolders(job.clipFolders, job.photoFolder);
    return answer;
  }
  answer.read.path = std::move(job.path);
  auto clip = std::make_unique<OClip>();
  if (LoadPictureFile(answer.read.path, clip.get(), &answer.read.why, &answer.read.taken))
    answer.read.clip = std::move(clip);
  return answer;
}

}  // namespace

OPictureReader::OPictureReader() : shared_(std::make_shared<Shared>()) {}

OPictureReader::~OPictureReader() { End(); }

void OPictureReader::End() {
  // A helper process ends where the kernel lets it. A thread holds its own
  // share of the state and ends by itself once its current job returns; an
  // idle one is given a moment to leave its loop and is then joined, so
  // that it is gone before the process ends: a thread the system tears down
  // from outside while it is still running its own end (its library
  // callbacks, the system's thread exit) can take the whole process with
  // it. Past its loop it runs no job, so the join is short. A thread still
  // in a read is not waited for.
  constexpr auto kThreadEndWait = std::chrono::milliseconds(250);
  worker_.End();
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->stop = true;
  shared_->work.notify_all();
  if (!thread_.joinable()) return;
  const bool left = shared_->ended.wait_for(lock, kThreadEndWait, [&] { return shared_->threadEnded; });
  lock.unlock();
  if (left)
    thread_.join();
  else
    thread_.detach();
}

void OPictureReader::EnsureStarted() {
  if (mode_ != Mode::None) return;
  if (worker_.Start([](const std::string& request) {
        Job job = DecodeJob(request);
        return EncodeAnswer(Do(job));
      })) {
    mode_ = Mode::Helper;
    return;
  }
  StartThread();
}

void OPictureReader::StartThread() {
  try {
    thread_ = std::thread(Work, shared_);
    mode_ = Mode::Thread;
  } catch (const std::system_error&) {
    mode_ = Mode::Here;  // no thread to be had: the jobs run where they are asked
  }
}

void OPictureReader::Move() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  switch (mode_) {
    case Mode::Here: shared_->RunReadyJobs(lock); return;
    case Mode::Thread: shared_->work.notify_one(); return;
    case Mode::None: return;
    case Mode::Helper: break;
  }
  for (std::string bytes; worker_.Receive(&bytes);) {
    inFlight_.reset();
    shared_->Deliver(DecodeAnswer(bytes));
  }
  if (!inFlight_ && shared_->JobReady()) {
    inFlight_ = std::make_unique<Job>(std::move(shared_->jobs.front()));
    shared_->jobs.pop_front();
    worker_.Send(EncodeJob(*inFlight_));
  }
  if (!worker_.Alive()) {
    // The helper went away: its job and the rest go to a thread.
    if (inFlight_) shared_->jobs.push_front(std::move(*inFlight_));
    inFlight_.reset();
    lock.unlock();
    StartThread();
    Move();
  }
}

void OPictureReader::Ask(Job job) {
  EnsureStarted();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->jobs.push_back(std::move(job));
  }
  Move();
}

void OPictureReader::StartScan(const std::vector<std::string>& clipFolders, const std::string& photoFolder) {
  Job job;
  job.scan = true;
  job.clipFolders = clipFolders;
  job.photoFolder = photoFolder;
  Ask(std::move(job));
}

bool OPictureReader::TakeScan(OPictureScan* scan) {
  Move();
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
  Move();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->reads.empty()) return false;
    *picture = std::move(shared_->reads.front());
    shared_->reads.pop_front();
    if (picture->clip) --shared_->decodedWaiting;
  }
  Move();
  return true;
}

bool OPictureReader::AnswerWaiting() {
  Move();
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->scan || !shared_->reads.empty();
}

void OPictureReader::WaitForAnswer(int ms) {
  if (mode_ == Mode::Helper) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!AnswerWaiting() && mode_ == Mode::Helper) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      worker_.Wait(static_cast<int>(left.count()));
    }
    return;
  }
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->answered.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return shared_->scan || !shared_->reads.empty(); });
}

void OPictureReader::Work(std::shared_ptr<Shared> shared) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    shared->work.wait(lock, [&] { return shared->stop || shared->JobReady(); });
    if (shared->stop) {
      shared->threadEnded = true;
      shared->ended.notify_all();
      return;
    }
    Job job = std::move(shared->jobs.front());
    shared->jobs.pop_front();
    lock.unlock();
    SAnswer answer = Do(job);
    lock.lock();
    shared->Deliver(std::move(answer));
  }
}
