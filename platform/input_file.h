// A regular file read from the front, in order, with a stated size limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading. Refuses what is not a regular file (a folder,
  // a pipe, a device: none of them can block or flood the reader) and files
  // larger than `largest` bytes. `why` says what was wrong.
  bool Open(const std::string& path, std::uint64_t largest, const char** why = nullptr);
  // The size the file had when it was opened, and what of it is not read yet.
  std::uint64_t Size() const { return size_; }
  std::uint64_t Left() const { return size_ - position_; }
  // Reads exactly `n` bytes; false (reading nothing more) when fewer are left.
  bool Read(void* out, std::size_t n);
  // Reads up to `n` bytes, fewer only where the file ends; returns how many.
  std::size_t ReadSome(void* out, std::size_t n);
  // Goes back to the start of the file.
  bool Rewind();

 private:
  bool Fill();

  int fd_ = -1;
  std::uint64_t size_ = 0, position_ = 0, pulled_ = 0;  // pulled_: bytes taken from the file
  std::vector<std::uint8_t> buffer_;
  std::size_t bufferAt_ = 0, bufferEnd_ = 0;
};

// Reads the whole of a regular file of at most `largest` bytes; false, with
// the reason in `why`, for anything else (a folder, a FIFO, a device, a
// larger file) or when it cannot be read.
bool ReadRegularFile(const std::string& path, std::uint64_t largest, std::string* bytes, const char** why = nullptr);

}  // namespace platform
