// The damage a Wayland commit declares: all that the commit wrote, in few
// enough rectangles that a wlroots compositor redraws them and not their
// bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/wayland_damage.h"

namespace {

using platform::DamageChooser;
using platform::Rect;

// Overlapping boxes count twice here, so a total equal to the written area, with Uncovered finding
// nothing, means the boxes neither overlap nor hold a pixel more. The cast comes before the
// multiplication, which is then done in 64 bits.
std::int64_t Area(const std::vector<Rect>& boxes) {
  std::int64_t area = 0;
  for (const Rect& r : boxes) area += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
  return area;
}

// The first pixel of `written` that no box holds, or "".
std::string Uncovered(const std::vector<Rect>& written, const std::vector<Rect>& boxes) {
  for (const Rect& r : written)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        bool held = false;
        for (const Rect& b : boxes) held = held || (x >= b.left && x < b.right && y >= b.top && y < b.bottom);
        if (!held) return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
  return "";
}

TEST(WaylandDamage, RegionRectsCountsAsARegionKeepsThem) {
  struct Case {
    const char* what;
    std::vector<Rect> rects;
    int count;
  };
  // A count follows from cutting the union into bands of rows and joining neighbours with equal
  // spans. The offset pair gives 0-10 in rows 0-5, 0-15 in rows 5-10 and 5-15 in rows 10-15:
  // three. The inner square changes no span, so its bands join into one.
  const Case cases[] = {
      {"nothing", {}, 0},
      {"one", {{0, 0, 10, 10}}, 1},
      {"side by side, touching", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 1},
      {"apart in one band", {{0, 0, 10, 10}, {20, 0, 30, 10}}, 2},
      {"stacked, the same width", {{0, 0, 10, 10}, {0, 10, 10, 20}}, 1},
      {"stacked, another width", {{0, 0, 10, 10}, {0, 10, 20, 20}}, 2},
      {"overlapping, offset", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 3},
      {"a cross", {{10, 0, 20, 30}, {0, 10, 30, 20}}, 3},
      {"one inside another", {{0, 0, 30, 30}, {10, 10, 20, 20}}, 1},
      {"empty ones left out", {{5, 5, 5, 9}, {0, 0, 4, 4}, {7, 7, 9, 7}}, 1},
  };
  DamageChooser chooser;
  for (const Case& c : cases) EXPECT_EQ(chooser.RegionRects(c.rects, 100), c.count) << c.what;
}

TEST(WaylandDamage, AFewRectanglesGoAsTheyAre) {
  DamageChooser chooser;
  std::vector<Rect> damage;
  const std::vector<Rect> few = {{100, 100, 108, 108}, {1000, 500, 1100, 600}};
  chooser.Choose(few, &damage);
  EXPECT_EQ(chooser.RegionRects(damage, 100), 2);
  EXPECT_EQ(Area(damage), Area(few));
  EXPECT_EQ(Uncovered(few, damage), "");
  const std::vector<Rect> whole = {{0, 0, 1920, 1080}};
  // The vector still holds the two boxes from before. Both lie inside the whole picture, so only
  // the area check would notice if they were kept.
  chooser.Choose(whole, &damage);
  EXPECT_EQ(chooser.RegionRects(damage, 100), 1);
  EXPECT_EQ(Area(damage), Area(whole));
}

// A tick's strokes: short runs of 8 x 8 tiles all over a 1080p picture.
TEST(WaylandDamage, StrokesAllOverGoInFewBoxesThatHoldThemAndLittleElse) {
  std::vector<Rect> written;
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t n) {
    // Unsigned arithmetic wraps, and the shift drops the low bits, which repeat soonest in such a
    // generator. The fixed seed gives the same strokes in each run.
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % n);
  };
  for (int stroke = 0; stroke < 60; ++stroke) {
    int x = next(230) * 8, y = next(130) * 8;
    // When both steps are 0, the same tile is written five times, so duplicates are part of the
    // input.
    const int dx = next(3) - 1, dy = next(3) - 1;
    // Starts reach at most (1832, 1032) and move 32 further, so only strokes going left or up can
    // leave the picture.
    for (int tile = 0; tile < 5; ++tile, x += 8 * dx, y += 8 * dy)
      if (x >= 0 && y >= 0 && x < 1912 && y < 1072) written.push_back(Rect{x, y, x + 8, y + 8});
  }
  DamageChooser chooser;
  std::vector<Rect> damage;
  chooser.Choose(written, &damage);
  EXPECT_LE(chooser.RegionRects(damage, 100), DamageChooser::kMostOutputRects);
  EXPECT_EQ(Uncovered(written, damage), "");
  // Their bounds would be nearly all of it.
  EXPECT_LT(Area(damage), 1920 * 1080 * 3 / 5);
}

}  // namespace
