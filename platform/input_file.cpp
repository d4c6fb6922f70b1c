/*
 * Reads a file front to back through a 64 KiB buffer, never past the size it had when opened. Open
 * sets that size, Read drains the buffer and calls Fill when it is empty, and ReadSome and
 * ReadRegularFile build on Read. Two counters run side by side: pulled_ for bytes taken from the
 * descriptor, position_ for bytes handed out. Between calls they differ by what still lies in the
 * buffer.
 */
#include "platform/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_descriptor.h"

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

bool Refuse(const char** why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Reads until `n` bytes arrived, the file ended or it failed.
std::size_t ReadFully(int fd, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const long long got = ReadDescriptor(fd, out + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) CloseDescriptor(fd_);
}

// Any file already open is closed first, so a refused Open leaves the object closed with size 0.
bool InputFile::Open(const std::string& path, std::uint64_t largest, const char** why) {
  if (fd_ >= 0) CloseDescriptor(fd_);
  fd_ = -1;
  size_ = position_ = pulled_ = 0;
  bufferAt_ = bufferEnd_ = 0;
  std::uint64_t size = 0;
  // OpenRegularFile writes its reason without a null check, while `why` may be null here.
  const char* refusal = nullptr;
  const int fd = OpenRegularFile(path.c_str(), &size, &refusal);
  if (fd < 0) return Refuse(why, refusal);
  if (size > largest) {
    CloseDescriptor(fd);
    return Refuse(why, "file too large");
  }
  fd_ = fd;
  size_ = size;
  return true;
}

bool InputFile::Fill() {
  if (buffer_.empty()) buffer_.resize(kBufferSize);
  bufferAt_ = 0;
  // Capped by the size at opening, so bytes appended later are not read.
  bufferEnd_ =
      ReadFully(fd_, buffer_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, size_ - pulled_)));
  pulled_ += bufferEnd_;
  return bufferEnd_ > 0;
}

bool InputFile::Read(void* out, std::size_t n) {
  if (fd_ < 0 || n > Left()) return false;
  auto* to = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < n) {
    // With 10 bytes buffered, a read of 100000 copies those 10, then takes the other 99990
    // directly, as that is at least 65536.
    if (bufferAt_ == bufferEnd_) {
      if (n - done >= kBufferSize) {
        // A large block goes straight to the caller.
        const std::size_t got = ReadFully(fd_, to + done, n - done);
        pulled_ += got;
        done += got;
        break;
      }
      if (!Fill()) break;
    }
    const std::size_t part = std::min(n - done, bufferEnd_ - bufferAt_);
    std::memcpy(to + done, buffer_.data() + bufferAt_, part);
    bufferAt_ += part;
    done += part;
  }
  position_ += done;
  if (done < n) {
    // The file shrank since it was opened: nothing more is read.
    position_ = size_;
    bufferAt_ = bufferEnd_ = 0;
    return false;
  }
  return true;
}

bool InputFile::Rewind() {
  if (fd_ < 0 || !RewindDescriptor(fd_)) return false;
  // The buffer must be dropped together with the counters, or old bytes would be served as the
  // file's start.
  position_ = pulled_ = 0;
  bufferAt_ = bufferEnd_ = 0;
  return true;
}

std::size_t InputFile::ReadSome(void* out, std::size_t n) {
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, Left()));
  return Read(out, count) ? count : 0;
}

bool ReadRegularFile(const std::string& path, std::uint64_t largest, std::string* bytes, const char** why) {
  InputFile file;
  if (!file.Open(path, largest, why)) return false;
  bytes->resize(static_cast<std::size_t>(file.Size()));
  if (file.Read(&(*bytes)[0], bytes->size())) return true;
  bytes->clear();
  return Refuse(why, "cannot read the file");
}

}  // namespace platform
