// Stroke preparation: finds where the simulated drawing is still lighter
// than the picture, follows those outlines and replaces each run of pixels
// by a straight pencil stroke.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/bitmap_scale.h"
#include "renderer/hot_clones.h"
#include "renderer/random.h"
#include "renderer/sketch.h"
#include "renderer/sketch_neighbours.h"

namespace nb = sketch_neighbours;

static_assert(kMaxPictureSide * kMaxPictureSide <= OSketch::kSeedIndexMask, "pixel indices fit the seed entries");

bool OSketch::LoadPicture(const OBitmap* bitmap, const std::function<bool()>& keepGoing) {
  width = height = 0;
  seeds.clear();
  lines.clear();
  if (!bitmap || !bitmap->HasPixels()) return true;
  // Larger pictures would wrap in the 16-bit line records. Scaling a very
  // large one down takes a while: the caller may stop it between rows.
  OBitmap fitted;
  if (ScaledForSketch(*bitmap)) {
    bool stopped = false;
    const auto ask = [&] { return !(stopped = keepGoing && !keepGoing()); };
    if (!ScaleForSketch(*bitmap, &fitted, ask)) return !stopped;
    bitmap = &fitted;
  }
  width = bitmap->Width();
  height = bitmap->Height();
  for (int low = 0; low < 8; ++low) keyOffset[low] = nb::kDyOfKey[low] * width + nb::kDxOfKey[low];
  const std::size_t n = static_cast<std::size_t>(width) * height;
  target.resize(n);
  // A fresh drawing of the picture's size: the last animation's, the size
  // of the screen, is not kept.
  std::vector<std::uint8_t>(n, 255).swap(drawing);
  residual.assign(n, 0);
  inkBudget.assign(n, 0.0);
  // Spare bytes at the end: neighbours are read four bytes to a row.
  edgeLevels.assign(n + 4, 0);
  // One spare word: a row's bits are set eight at a time.
  surrounded.assign(n / 64 + 2, 0);
  // Written before they are read, by SelectSeeds.
  seeds.resize(n);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = bitmap->Row(y);
    std::uint8_t* out = &target[static_cast<std::size_t>(y) * width];
    for (int x = 0; x < width; ++x) out[x] = in[3 * x];  // the blue channel
  }
  seeds[0] = 0;  // no seeds yet
  return true;
}

void OSketch::ReleasePreparation() {
  for (auto* v : {&residual, &edgeLevels}) std::vector<std::uint8_t>().swap(*v);
  std::vector<double>().swap(inkBudget);
  std::vector<std::uint64_t>().swap(surrounded);
  std::vector<std::uint32_t>().swap(seeds);
}

void OSketch::ReleaseBuffers() {
  if (width == 0) return;
  ReleasePreparation();
  for (auto* v : {&target, &drawing}) std::vector<std::uint8_t>().swap(*v);
  width = height = 0;
  lines.clear();
}

void OSketch::BuildInkBudget(double budgetScale) {
  if (target.empty()) return;
  const auto [lo, hi] = std::minmax_element(target.begin(), target.end());
  const double range = *hi - *lo == 0 ? 255.0 : static_cast<double>(*hi - *lo);
  const int low = *lo;
  for (std::size_t i = 0; i < target.size(); ++i) inkBudget[i] = (255 - (target[i] - low)) / range * budgetScale;
}

namespace {

// From entry i on, the seeds up to the first of strength 0 or the first
// with a neighbour with an edge value; the ones passed over give up their
// own. Returns where it stopped (`count` at the end).
inline std::size_t SkipLonelySeeds(const std::uint32_t* seeds, std::size_t i, std::size_t count, std::uint8_t* level,
                                   int width) {
  for (; i < count; ++i) {
    const std::uint32_t seed = seeds[i];
    if (seed >> OSketch::kSeedIndexBits == 0) break;
    // The rows of a seed further on, fetched while these are tested (an
    // entry of strength 0 may stand for any pixel, border ones too).
    if (i + 16 < count && seeds[i + 16] >> OSketch::kSeedIndexBits != 0) {
      const std::uint8_t* ahead = level + (seeds[i + 16] & OSketch::kSeedIndexMask);
      __builtin_prefetch(ahead - width - 1, 1);
      __builtin_prefetch(ahead + width - 1, 1);
    }
    // The rows as GatherInner reads them, without packing them.
    const std::uint32_t at = seed & OSketch::kSeedIndexMask;
    const std::uint8_t* up = level + at - width - 1;
    std::uint32_t above, below;
    std::memcpy(&above, up, sizeof above);
    std::memcpy(&below, up + 2 * width, sizeof below);
    if (((above | below) & 0xFFFFFFu) | up[width] | up[width + 2]) break;
    level[at] = 0;
  }
  return i;
}

}  // namespace

VELLORIA_HOT void OSketch::PrepareLevel(int maxLength, double widthFactor, int low, int high) {
  if (width == 0) return;
  ComputeResidual();
  StretchResidual(3);
  ComputeEdges();
  NormaliseEdges();
  SelectSeeds(low, high);
  const std::size_t count = seeds.size();
  const int w = width;
  std::uint8_t* level = edgeLevels.data();
  SStroke strokes[2];
  int waiting = 0;  // fitted strokes not stamped yet
  const std::uint32_t* const list = seeds.data();
  for (std::size_t i = 0; i < count; ++i) {
    // Most seeds were used up by earlier strokes of the level: with no
    // neighbour left to follow, the trace would be the seed alone, too short
    // to record, and would only use up the seed's own edge value. (Seeds are
    // inner pixels: edge values are 0 on the border.) They are passed over in
    // a loop of their own.
    if (maxLength > 1) i = SkipLonelySeeds(list, i, count, level, w);
    if (i == count || list[i] >> kSeedIndexBits == 0) break;  // sorted: the rest are 0 too
    const int strength = static_cast<int>(list[i] >> kSeedIndexBits);
    const int index = static_cast<int>(list[i] & kSeedIndexMask);
    // A trace too short to record needs no mean.
    TracePoints(index % w, index / w, maxLength);
    if (traceLength < maxLength) continue;
    const double v = TraceMean();
    if (v == 0) continue;
    // Jitter: RandomBelow(100) for x, then for y, of each point in turn.
    std::uint16_t draws[2 * sizeof trace / sizeof trace[0]];
    RandomNextMany(draws, 2 * static_cast<std::size_t>(traceLength));
    for (int p = 0; p < traceLength; ++p) {
      trace[p].x += BelowFromDraw(draws[2 * p], 100) * 0.01;
      trace[p].y += BelowFromDraw(draws[2 * p + 1], 100) * 0.01;
    }
    double strokeWidth = std::floor(v) * widthFactor / 255;
    if (strokeWidth < 0.025) strokeWidth = 0.025;
    // The strokes only darken the drawing and use up ink, which nothing
    // reads again before the next level: a stroke waits for the next one,
    // and the two are stamped side by side when they are apart.
    if (!FitStroke(strokeWidth, static_cast<int>(std::floor(v)), strength, &strokes[waiting])) continue;
    if (waiting == 0) {
      waiting = 1;
    } else if (strokes[0].ApartFrom(strokes[1])) {
      StampStrokes(strokes, 2);
      waiting = 0;
    } else {
      StampStrokes(strokes, 1);
      strokes[0] = strokes[1];
    }
  }
  StampStrokes(strokes, waiting);
}

VELLORIA_HOT void OSketch::ComputeResidual() {
  const std::size_t n = target.size();
  const std::uint8_t* t = target.data();
  const std::uint8_t* d = drawing.data();
  std::uint8_t* r = residual.data();
  for (std::size_t i = 0; i < n; ++i) r[i] = d[i] > t[i] ? static_cast<std::uint8_t>(d[i] - t[i]) : 0;
}

VELLORIA_HOT void OSketch::StretchResidual(int amplitude) {
  const std::size_t n = residual.size();
  std::uint8_t* r = residual.data();
  std::uint8_t largest = 0;
  for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, r[i]);
  // Every residual is at most the largest, so value * k stays within 256 and
  // the arithmetic fits 16-bit lanes.
  const std::int16_t k = static_cast<std::int16_t>(largest == 0 ? 0 : 256 / largest);
  const std::int16_t lo = static_cast<std::int16_t>(amplitude / 2);
  const std::int16_t hi = static_cast<std::int16_t>(255 - amplitude / 2);
  // RandomBelow(3) by its two thresholds: 3r / 32767 reaches 1 at r = 10923
  // and 2 at r = 21845; 32767 counts as 0.
  constexpr std::size_t kChunk = 4096;
  std::uint16_t draws[kChunk];
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t chunk = std::min(kChunk, n - start);
    RandomNextMany(draws, chunk);
    std::uint8_t* out = r + start;
    for (std::size_t i = 0; i < chunk; ++i) {
      const std::int16_t draw = static_cast<std::int16_t>(draws[i]);
      const std::int16_t noise = static_cast<std::int16_t>((draw >= 10923) + (draw >= 21845) - 2 * (draw == 32767));
      std::int16_t m = static_cast<std::int16_t>(out[i] * k);
      m = std::min(std::max(m, lo), hi);
      m = static_cast<std::int16_t>(m + noise - 1);
      out[i] = static_cast<std::uint8_t>(std::min(std::max(m, std::int16_t{0}), std::int16_t{255}));
    }
  }
}

namespace {

// The outline strengths of row y's inner pixels (1 .. width - 2) into
// `out`: eight times the residual less the sum of its eight neighbours',
// or 0. At most 8 x 255, so 16 bits hold them.
inline void EdgeRow(const std::uint8_t* residual, int width, int y, std::int16_t* out) {
  const std::uint8_t* up = residual + static_cast<std::size_t>(y - 1) * width;
  const std::uint8_t* mid = up + width;
  const std::uint8_t* down = mid + width;
  for (int x = 1; x < width - 1; ++x) {
    const int sum = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] + down[x] + down[x + 1];
    const int e = 8 * mid[x] - sum;
    out[x] = static_cast<std::int16_t>(e > 0 ? e : 0);
  }
}

}  // namespace

VELLORIA_HOT void OSketch::ComputeEdges() {
  // Only the strongest is kept: NormaliseEdges works the rows out again,
  // which costs less than a picture of 16-bit strengths would in memory.
  edgeMax = 0;
  std::int16_t row[kMaxPictureSide];
  for (int y = 1; y < height - 1; ++y) {
    EdgeRow(residual.data(), width, y, row);
    std::int16_t m = 0;
    for (int x = 1; x < width - 1; ++x) m = std::max(m, row[x]);
    edgeMax = std::max(edgeMax, static_cast<int>(m));
  }
}

VELLORIA_HOT void OSketch::NormaliseEdges() {
  // The strengths normalised to 0..255 go to the bytes the seeds and the
  // walk read; 0 on the border.
  const std::size_t n = static_cast<std::size_t>(width) * height;
  if (n == 0) return;
  std::uint8_t* level = edgeLevels.data();
  if (edgeMax <= 0) {
    std::fill_n(level, n, 0);
    return;
  }
  const int w = width;
  std::fill_n(level, w, 0);
  std::fill_n(level + n - w, w, 0);
  const double f = 255.0 / edgeMax;
  std::int16_t row[kMaxPictureSide];
  for (int y = 1; y < height - 1; ++y) {
    EdgeRow(residual.data(), w, y, row);
    std::uint8_t* out = level + static_cast<std::size_t>(y) * w;
    out[0] = out[w - 1] = 0;
    for (int x = 1; x < w - 1; ++x) out[x] = static_cast<std::uint8_t>(static_cast<int>(row[x] * f));
  }
}

namespace {

// For each set of eight flags (bit k for byte k), the positions of the set
// ones, first to last, padded with 0, and how many there are.
struct SBytePositions {
  std::uint8_t at[256][8];
  std::uint8_t count[256];
  constexpr SBytePositions() : at(), count() {
    for (int mask = 0; mask < 256; ++mask) {
      for (int k = 0; k < 8; ++k)
        if (mask >> k & 1) at[mask][count[mask]++] = static_cast<std::uint8_t>(k);
    }
  }
};
constexpr SBytePositions kBytePositions;

// Bit k set when byte k of `word` is not 0.
inline unsigned NonZeroBytes(std::uint64_t word) {
  word |= word >> 4;
  word |= word >> 2;
  word |= word >> 1;
  return static_cast<unsigned>(((word & 0x0101010101010101u) * 0x0102040810204080u) >> 56);
}

}  // namespace

VELLORIA_HOT void OSketch::SelectSeeds(int low, int high) {
  // Strengths are 0..255 after normalising: a counting sort, strongest first,
  // pixel order within one strength. Pixels of strength 0 are never traced:
  // one entry of strength 0 ends the list.
  //
  // A seed none of whose neighbours has an edge value is left out: its trace
  // is the seed alone, which records nothing, and no other trace of the level
  // can reach it, since only pixels with an edge value are traced or
  // followed and edge values only ever drop to 0 within a level.
  const std::size_t n = static_cast<std::size_t>(width) * height;
  const int w = width;
  std::uint8_t* level = edgeLevels.data();  // the normalised edges as bytes
  if (n == 0) return;
  seeds[0] = 0;
  // With no residual in range there are no seeds, but the pixels with eight
  // neighbours to follow are still found.
  const bool inRange = low <= 255 && high >= 0 && low <= high;
  const std::uint8_t lowest = static_cast<std::uint8_t>(std::clamp(low, 0, 255));
  const std::uint8_t highest = static_cast<std::uint8_t>(std::clamp(high, 0, 255));
  const double* budget = inkBudget.data();
  // The pixels of row y that pass the tests on bytes, in pixel order, into
  // `found`: a byte-wide pass the compiler vectorises, then eight pixels at
  // a time gathered through a table, without a branch per pixel; with
  // `markSurrounded` the row's bits of `surrounded` too. Edge values are 0
  // on the border, so seeds are inner pixels. (Spare entries: pixels are
  // gathered eight at a time.) The rows are gone through twice, to count
  // the seeds of each strength and then to place them, rather than kept in
  // a list of the picture's size.
  alignas(8) std::uint8_t strength[kMaxPictureSide + 8] = {};
  alignas(8) std::uint8_t full[kMaxPictureSide + 8] = {};
  std::uint32_t found[kMaxPictureSide + 8];
  const auto gatherRow = [&](int y, bool markSurrounded) {
    const std::size_t row = static_cast<std::size_t>(y) * w;
    const std::uint8_t* up = level + row - w;
    const std::uint8_t* mid = level + row;
    const std::uint8_t* down = level + row + w;
    const std::uint8_t* r = residual.data() + row;
    for (int x = 1; x < w - 1; ++x) {
      const std::uint8_t around =
          up[x - 1] | up[x] | up[x + 1] | mid[x - 1] | mid[x + 1] | down[x - 1] | down[x] | down[x + 1];
      const std::uint8_t keep =
          static_cast<std::uint8_t>(-((around != 0) & (r[x] >= lowest) & (r[x] <= highest) & inRange));
      strength[x] = mid[x] & keep;
    }
    if (markSurrounded) {
      for (int x = 1; x < w - 1; ++x)
        full[x] = std::min({up[x - 1], up[x], up[x + 1], mid[x - 1], mid[x + 1], down[x - 1], down[x], down[x + 1]});
    }
    std::size_t gathered = 0;
    for (int x = 0; x < w - 1; x += 8) {
      std::uint64_t eight;
      if (markSurrounded) {
        std::memcpy(&eight, full + x, sizeof eight);
        const std::size_t bit = row + x;
        const std::uint64_t fullBits = NonZeroBytes(eight);
        surrounded[bit >> 6] |= fullBits << (bit & 63);
        surrounded[(bit >> 6) + 1] |= (fullBits >> 1) >> (63 - (bit & 63));
      }
      std::memcpy(&eight, strength + x, sizeof eight);
      const unsigned mask = NonZeroBytes(eight);
      const std::uint8_t* at = kBytePositions.at[mask];
      for (int k = 0; k < 8; ++k) found[gathered + k] = static_cast<std::uint32_t>(row + x + at[k]);
      gathered += kBytePositions.count[mask];
    }
    return gathered;
  };
  // Then the ink budget (rarely used up where the tests above pass): the
  // seeds of row y, as entries strength << kSeedIndexBits | pixel index, in
  // pixel order to `take`.
  const auto seedsOfRow = [&](int y, bool markSurrounded, auto&& take) {
    const std::size_t gathered = gatherRow(y, markSurrounded);
    for (std::size_t i = 0; i < gathered; ++i) {
      const std::uint32_t at = found[i];
      if (budget[at] > 0) take(static_cast<std::uint32_t>(level[at]) << kSeedIndexBits | at);
    }
  };
  // They are counted per strength and go in pixel order to the end of the
  // list, last place first, from where they are sorted to its start when
  // the two parts cannot overlap, which is when at most half the pixels are
  // seeds; otherwise the rows are gone through again.
  std::fill(surrounded.begin(), surrounded.end(), 0);
  int counts[256] = {};
  std::uint32_t* const list = seeds.data();
  std::size_t top = n;
  for (int y = 1; y < height - 1; ++y) {
    seedsOfRow(y, true, [&](std::uint32_t seed) {
      counts[seed >> kSeedIndexBits]++;
      list[--top] = seed;
    });
  }
  int next[256];
  next[255] = 0;
  for (int s = 254; s >= 0; --s) next[s] = next[s + 1] + counts[s + 1];
  const std::size_t seeded = n - top;
  if (seeded <= n / 2) {
    for (std::size_t i = n; i-- > top;) {
      const std::uint32_t seed = list[i];
      list[next[seed >> kSeedIndexBits]++] = seed;
    }
  } else {
    for (int y = 1; y < height - 1; ++y)
      seedsOfRow(y, false, [&](std::uint32_t seed) { list[next[seed >> kSeedIndexBits]++] = seed; });
  }
  if (seeded < n) list[seeded] = 0;
}

int OSketch::Candidates(int x, int y, SCandidate out[8]) const {
  nb::Keys keys = nb::FromBytes(nb::Gather(edgeLevels.data(), width, height, x, y));
  int count = 0;
  for (int key = nb::TakeLargest(keys); key != 0; key = nb::TakeLargest(keys)) {
    const int k = nb::PositionOf(key);
    out[count++] = SCandidate{(y + nb::kDy[k]) * width + x + nb::kDx[k], key >> 3};
  }
  return count;
}

double OSketch::Trace(int x, int y, int maxLength) {
  TracePoints(x, y, maxLength);
  return TraceMean();
}

VELLORIA_HOT void OSketch::TracePoints(int x, int y, int maxLength) {
  // The seed is taken without any test.
  const int at = y * width + x;
  traceLength = FollowNeighbours(x, y, at, maxLength, AddToTrace(x, y, at, 0));
}

double OSketch::TraceMean() const {
  // Whole numbers: the sum is exact either way, and integer additions do not
  // wait on each other as long as floating-point ones.
  const std::uint8_t* r = residual.data();
  int sum = 0;
  for (int i = 0; i < traceLength; ++i) sum += r[traceIndex[i]];
  return static_cast<double>(sum) / traceLength;
}

void OSketch::Follow(int x, int y, int maxLength) {
  // A pixel to follow had an edge value when it was listed: if it has none
  // now, it joined the trace since. (And a pixel with an edge value has a
  // residual, 8 x residual > the sum of its neighbours', so the residual
  // needs no test here.)
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  const int at = y * width + x;
  if (traceLength >= maxLength || edgeLevels[at] == 0) return;
  traceLength = FollowNeighbours(x, y, at, maxLength, AddToTrace(x, y, at, traceLength));
}

namespace {

// What a point joining the trace touches, held in locals by the walk.
struct STraceArrays {
  std::uint8_t* level;
  const std::uint8_t* residual;
  int* index;
  std::uint8_t* value;
  OTracePoint* points;
};

inline int Join(const STraceArrays& to, int x, int y, int at, int length) {
  to.index[length] = at;
  to.value[length] = to.level[at];
  to.level[at] = 0;
  to.points[length] = OTracePoint{static_cast<double>(x), static_cast<double>(y)};
  __builtin_prefetch(to.residual + at);  // summed when the trace ends
  return length + 1;
}

}  // namespace

inline int OSketch::AddToTrace(int x, int y, int at, int length) {
  return Join(STraceArrays{edgeLevels.data(), residual.data(), traceIndex, traceValue, trace}, x, y, at, length);
}

VELLORIA_HOT int OSketch::FollowNeighbours(int x, int y, int at, int maxLength, int length) {
  // Locals: the byte stores into the edges could otherwise alias any member.
  const int w = width, h = height;
  std::uint8_t* const level = edgeLevels.data();
  const std::uint64_t* const full = surrounded.data();
  const STraceArrays arrays{level, residual.data(), traceIndex, traceValue, trace};
  int offset[8];
  std::memcpy(offset, keyOffset, sizeof offset);
  // Depth first: a point with neighbours left after the one taken waits here
  // with their keys, and the walk comes back to it once the taken one's own
  // walk has ended; each point waits at most once. Every point is written on
  // top and kept there only if it has neighbours left: whether it has is
  // hard for the processor to foresee, so the walk does not branch on it.
  struct SWaiting {
    nb::Keys keys;
    int x, y, at;
  };
  SWaiting waiting[kTraceCapacity + 1];
  int depth = 0;
  for (;;) {
    // (x, y) at `at` has just joined the trace.
    if (length >= maxLength) return length;
    const bool inner = nb::Inner(w, h, x, y);
    const std::uint64_t around = inner ? nb::GatherInner(level, w, at) : nb::Gather(level, w, h, x, y);
    int key = 0;
    if (around != 0) {
      // Neighbours in the trace have no value left and are not listed. A
      // list that was full when the trace began still drops its eighth.
      nb::Keys keys = nb::FromBytes(around);
      if (!(full[at >> 6] >> (at & 63) & 1) || nb::Full(around)) {
        // The walk goes on from the largest key's neighbour at once; the
        // other keys are needed only later.
        key = inner ? nb::LargestKeyInner(level, w, at) : nb::LargestKey(around);
        keys &= keys != static_cast<std::int16_t>(key);
        waiting[depth] = SWaiting{keys, x, y, at};
        depth += (around & ~(std::uint64_t{0xFF} << 8 * nb::PositionOf(key))) != 0;
      } else {
        keys = DropEighthOfFullList(keys, around, x, y, length);
        key = nb::TakeLargest(keys);
        waiting[depth] = SWaiting{keys, x, y, at};
        depth += !nb::None(keys);
      }
    }
    if (key == 0) {
      // Back to the latest point with neighbours left, to the first of them
      // still with an edge value: the walk from the ones taken since may
      // have taken the others into the trace.
      for (;;) {
        if (depth == 0) return length;
        SWaiting& back = waiting[depth - 1];
        do {
          key = nb::TakeLargest(back.keys);
        } while (key != 0 && level[back.at + offset[key & 7]] == 0);
        if (key == 0) {
          --depth;
          continue;
        }
        x = back.x, y = back.y, at = back.at;
        depth -= nb::None(back.keys);
        break;
      }
    }
    // The neighbour joins the trace and gives up its edge value; the first
    // one taken from a point still has the value it was listed with.
    const int low = key & 7;
    x += nb::kDxOfKey[low];
    y += nb::kDyOfKey[low];
    at += offset[low];
    length = Join(arrays, x, y, at, length);
  }
}

nb::Keys OSketch::DropEighthOfFullList(nb::Keys keys, std::uint64_t around, int x, int y, int length) const {
  // The values of the neighbours in the trace, from when they joined.
  std::uint64_t before = around;
  for (int k = 0; k < 8; ++k) {
    if (around >> (8 * k) & 0xFF) continue;
    const int at = (y + nb::kDy[k]) * width + x + nb::kDx[k];
    for (int i = 0; i < length; ++i) {
      if (traceIndex[i] == at) before |= std::uint64_t{traceValue[i]} << (8 * k);
    }
  }
  if (!nb::Full(before)) return keys;
  const nb::Keys all = nb::KeysOf(before);
  keys &= all != nb::SpreadMin(all);
  return keys;
}
