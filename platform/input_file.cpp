#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

bool Refuse(const char** why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// read() until `n` bytes arrived, the file ended or it failed.
std::size_t ReadFully(int fd, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, out + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const std::string& path, std::uint64_t largest, const char** why) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = position_ = pulled_ = 0;
  bufferAt_ = bufferEnd_ = 0;
#ifdef _WIN32
  // The C runtime's descriptor: binary, and not inherited by started programs.
  const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#endif
  if (fd < 0) return Refuse(why, "cannot open the file");
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refuse(why, "not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > largest) {
    ::close(fd);
    return Refuse(why, "file too large");
  }
#ifndef _WIN32
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool InputFile::Fill() {
  if (buffer_.empty()) buffer_.resize(kBufferSize);
  bufferAt_ = 0;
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
  if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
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
