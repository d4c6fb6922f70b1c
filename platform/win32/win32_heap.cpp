// The Windows C runtime's heap has no threshold to set and no trim.
#include "platform/heap.h"

namespace platform {

void GiveLargeBlocksBackWhenFreed() {}

void GiveFreeHeapBack() {}

}  // namespace platform
