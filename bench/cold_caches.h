// Caches as the renderer finds them after sleeping 100 ms while other work
// ran: Flush writes 64 MB elsewhere, so that what a benchmark reads next
// comes from memory.
#pragma once

#include <cstddef>
#include <vector>

class OColdCaches {
 public:
  void Flush() {
    for (std::size_t i = 0; i < other_.size(); i += 64) other_[i]++;
  }

 private:
  std::vector<char> other_ = std::vector<char>(64 << 20);
};
