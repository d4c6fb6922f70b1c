/*
 * Opens, reads, rewinds and closes files through plain POSIX calls. A failed read passes on -1
 * with errno untouched, which lets the caller retry after EINTR.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_descriptor.h"

namespace platform {

const char kReadNotInherited[] = "rbe";  // "e": close-on-exec, for glibc

int OpenRegularFile(const char* path, std::uint64_t* size, const char** why) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *why = "cannot open the file";
    return -1;
  }
  // Asks the open descriptor, not the path, so type and size belong to the file actually read even
  // if the path is replaced meanwhile.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "not a regular file";
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

long long ReadDescriptor(int fd, std::uint8_t* out, std::size_t n) { return ::read(fd, out, n); }

bool RewindDescriptor(int fd) { return ::lseek(fd, 0, SEEK_SET) == 0; }

void CloseDescriptor(int fd) { ::close(fd); }

}  // namespace platform
