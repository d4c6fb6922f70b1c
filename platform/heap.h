// How the C library's heap hands memory back to the system.
#pragma once

namespace platform {

// Large blocks (from 128 kB) are mapped on their own and given back to the
// system when freed, however large the blocks freed before. (glibc raises
// that limit to the largest block freed so far, after which a program that
// frees a few large buffers between pictures keeps their memory.) Call once,
// early; does nothing where the C library has no such setting.
void GiveLargeBlocksBackWhenFreed();

// Gives the system back the free pages inside the heap: after a peak of
// small blocks freed again, they would otherwise stay the program's. Costs
// a walk over the free blocks: call after large work, not in a loop.
void GiveFreeHeapBack();

}  // namespace platform
