#include "platform/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void GiveLargeBlocksBackWhenFreed() {
#if defined(__GLIBC__)
  // A fixed threshold turns off glibc's dynamic one (and its trim threshold).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void GiveFreeHeapBack() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
