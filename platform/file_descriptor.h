// The system's side of reading files (InputFile, ReadWholeFile): a
// read-only descriptor of the C runtime (POSIX's, or the Windows C
// runtime's), one implementation per backend.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Opens `path` for reading when it is a regular file: its descriptor, with
// its size in `size`; -1 otherwise, with the reason in `why`. The
// descriptor is not handed on to the programs we start.
int OpenRegularFile(const char* path, std::uint64_t* size, const char** why);
// Up to `n` bytes from the descriptor's position: how many arrived, 0 at
// the file's end, -1 on failure (errno says why; EINTR: try again).
long long ReadDescriptor(int fd, std::uint8_t* out, std::size_t n);
// Back to the start of the file.
bool RewindDescriptor(int fd);
void CloseDescriptor(int fd);

// The fopen mode that reads a binary file without handing it on to the
// programs we start.
extern const char kReadNotInherited[];

}  // namespace platform
