// Loaded before the C library (LD_PRELOAD) into a program under test: every
// shared-memory attach fails, as it does under a tight address-space limit.
#include <errno.h>
#include <sys/shm.h>

extern "C" void* shmat(int, const void*, int) {
  errno = ENOMEM;
  return reinterpret_cast<void*>(-1);
}
