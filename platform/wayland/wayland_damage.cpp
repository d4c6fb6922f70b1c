/*
 * Turns the rectangles a commit wrote into a short list of covering boxes. Choose merges them by
 * bands, coarser each round until few enough remain, then joins pairs until RegionRects finds the
 * region within the limit. Both use the chooser's scratch vectors, so one object serves one call
 * at a time.
 */
#include "platform/wayland/wayland_damage.h"

#include <algorithm>
#include <cstdint>

#include "platform/present_rows.h"

namespace platform {
namespace {

std::int64_t Area(const Rect& r) { return static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top); }

Rect Bounds(const Rect& a, const Rect& b) {
  return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

void DamageChooser::Choose(const std::vector<Rect>& written, std::vector<Rect>* damage) {
  std::vector<Rect>& boxes = *damage;
  JoinIntoBands(written, kBandRows, kGap, &boxes);
  // Bands of 128 rows with a gap of 256 come next, then 256 and 512, so the pairwise search below
  // starts from at most 48 boxes.
  for (int rows = kBandRows * 2, gap = kGap * 2; boxes.size() > kMostBoxes; rows *= 2, gap *= 2) {
    joined_.swap(boxes);
    JoinIntoBands(joined_, rows, gap, &boxes);
  }
  while (boxes.size() > 1) {
    // Both counts must fit, for overlapping boxes can make more rectangles than boxes: squares
    // 0..10 and 5..15 on both axes make three.
    if (boxes.size() <= static_cast<std::size_t>(kMostOutputRects) &&
        RegionRects(boxes, kMostOutputRects) <= kMostOutputRects)
      break;
    std::size_t first = 0, second = 1;
    std::int64_t least = INT64_MAX;
    for (std::size_t a = 0; a + 1 < boxes.size(); ++a)
      for (std::size_t b = a + 1; b < boxes.size(); ++b) {
        // Overlap counts in a pair's favour: those two squares add 225 - 100 - 100 = 25, two equal
        // ones -100.
        const std::int64_t added = Area(Bounds(boxes[a], boxes[b])) - Area(boxes[a]) - Area(boxes[b]);
        if (added < least) {
          least = added;
          first = a;
          second = b;
        }
      }
    boxes[first] = Bounds(boxes[first], boxes[second]);
    // `second` lies after `first`, so moving the last box here leaves the joined one alone.
    boxes[second] = boxes.back();
    boxes.pop_back();
  }
}

int DamageChooser::RegionRects(const std::vector<Rect>& rects, int most) {
  edges_.clear();
  for (const Rect& r : rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    edges_.push_back(r.top);
    edges_.push_back(r.bottom);
  }
  std::sort(edges_.begin(), edges_.end());
  edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
  int count = 0;
  above_.clear();
  for (std::size_t i = 0; i + 1 < edges_.size() && count <= most; ++i) {
    const int top = edges_[i], bottom = edges_[i + 1];
    runs_.clear();
    // With every top and bottom an edge, a rectangle spans a band whole or misses it.
    for (const Rect& r : rects)
      if (r.left < r.right && r.top <= top && r.bottom >= bottom) runs_.push_back(Run{r.left, r.right});
    std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.left < b.left; });
    std::size_t kept = 0;
    for (const Run& run : runs_) {
      if (kept > 0 && run.left <= runs_[kept - 1].right) {
        runs_[kept - 1].right = std::max(runs_[kept - 1].right, run.right);
      } else {
        runs_[kept++] = run;
      }
    }
    runs_.resize(kept);
    // An uncovered band leaves no runs, so equal runs below it count anew.
    const bool goesOn = runs_.size() == above_.size() &&
                        std::equal(runs_.begin(), runs_.end(), above_.begin(),
                                   [](const Run& a, const Run& b) { return a.left == b.left && a.right == b.right; });
    if (!goesOn) count += static_cast<int>(runs_.size());
    runs_.swap(above_);
  }
  return count;
}

}  // namespace platform
