// The Windows C runtime's descriptors, binary and not inherited.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/file_descriptor.h"

namespace platform {

const char kReadNotInherited[] = "rbN";  // "N": not inherited, for the C runtime

int OpenRegularFile(const char* path, std::uint64_t* size, const char** why) {
  const int fd = ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    *why = "cannot open the file";
    return -1;
  }
  // The 64-bit size: the plain stat's 32 bits would wrap past 2 GB.
  struct _stat64 st;
  if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    ::_close(fd);
    *why = "not a regular file";
    return -1;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

long long ReadDescriptor(int fd, std::uint8_t* out, std::size_t n) {
  return ::_read(fd, out, static_cast<unsigned>(n));
}

bool RewindDescriptor(int fd) { return ::_lseek(fd, 0, SEEK_SET) == 0; }

void CloseDescriptor(int fd) { ::_close(fd); }

}  // namespace platform
