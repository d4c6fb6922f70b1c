#pragma once
#include <functional>

// Runs `work` in a forked child and gives how far the child's peak resident
// memory rose while it ran, in KiB; -1 when the child did not finish or
// `work` returned false.
long PeakMemoryGrowthKb(const std::function<bool()>& work);
