// Stroke preparation: finds where the simulated drawing is still lighter
// than the picture, follows those outlines and replaces each run of pixels
// by a straight pencil stroke.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/bitmap_scale.h"
#include "renderer/random.h"
#include "renderer/sketch.h"

void OSketch::LoadPicture(const OBitmap* bitmap) {
  ReleaseBuffers();
  if (!bitmap || !bitmap->HasPixels()) return;
  // Larger pictures would wrap in the 16-bit line records.
  OBitmap fitted;
  if (bitmap->Width() >= kMaxPictureSide || bitmap->Height() >= kMaxPictureSide) {
    if (!ScaleDownToFit(*bitmap, kMaxPictureSide - 1, kMaxPictureSide - 1, &fitted)) return;
    bitmap = &fitted;
  }
  width = bitmap->Width();
  height = bitmap->Height();
  const std::size_t n = static_cast<std::size_t>(width) * height;
  target.resize(n);
  drawing.assign(n, 255);
  residual.assign(n, 0);
  inkBudget.assign(n, 0.0);
  edges.assign(n, 0);
  edgeLevels.assign(n, 0);
  traceMarks.assign(n, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = bitmap->Row(y);
    std::uint8_t* out = &target[static_cast<std::size_t>(y) * width];
    for (int x = 0; x < width; ++x) out[x] = in[3 * x];  // the blue channel
  }
  seeds.assign(n, SEdge{0, 0});
  lines.clear();
}

void OSketch::ReleaseBuffers() {
  if (width == 0) return;
  for (auto* v : {&target, &drawing, &residual}) std::vector<std::uint8_t>().swap(*v);
  std::vector<double>().swap(inkBudget);
  std::vector<std::int32_t>().swap(edges);
  std::vector<std::uint8_t>().swap(edgeLevels);
  std::vector<std::uint8_t>().swap(traceMarks);
  width = height = 0;
  seeds.clear();
  lines.clear();
}

void OSketch::BuildInkBudget(double budgetScale) {
  if (target.empty()) return;
  const auto [lo, hi] = std::minmax_element(target.begin(), target.end());
  const double range = *hi - *lo == 0 ? 255.0 : static_cast<double>(*hi - *lo);
  const int low = *lo;
  for (std::size_t i = 0; i < target.size(); ++i)
    inkBudget[i] = (255 - (target[i] - low)) / range * budgetScale;
}

namespace {
constexpr std::size_t kSeedLookAhead = 16;
// The eight neighbours in the order they are listed.
constexpr int kNeighbourDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kNeighbourDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
}  // namespace

void OSketch::PrepareLevel(int maxLength, double widthFactor, int low, int high) {
  if (width == 0) return;
  ComputeResidual();
  StretchResidual(3);
  ComputeEdges();
  NormaliseEdges();
  SelectSeeds(low, high);
  const std::size_t count = seeds.size();
  for (std::size_t i = 0; i < count; ++i) {
    const SEdge& seed = seeds[i];
    if (seed.strength == 0) break;  // sorted: the rest are 0 too
    // Seeds lie scattered over the picture: fetch the neighbourhood of a
    // seed some way ahead while this one is traced.
    if (i + kSeedLookAhead < count) {
      const std::uint8_t* ahead = edgeLevels.data() + seeds[i + kSeedLookAhead].index;
      __builtin_prefetch(ahead - width);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + width);
    }
    const double v = Trace(seed.index % width, seed.index / width, maxLength);
    if (v == 0 || traceLength < maxLength) continue;
    for (int i = 0; i < traceLength; ++i) {
      trace[i].x += RandomBelow(100) * 0.01;
      trace[i].y += RandomBelow(100) * 0.01;
    }
    double strokeWidth = std::floor(v) * widthFactor / 255;
    if (strokeWidth < 0.025) strokeWidth = 0.025;
    FitAndStamp(strokeWidth, static_cast<int>(std::floor(v)), seed.strength);
  }
}

void OSketch::ComputeResidual() {
  const std::size_t n = target.size();
  const std::uint8_t* t = target.data();
  const std::uint8_t* d = drawing.data();
  std::uint8_t* r = residual.data();
  for (std::size_t i = 0; i < n; ++i) r[i] = d[i] > t[i] ? static_cast<std::uint8_t>(d[i] - t[i]) : 0;
}

void OSketch::StretchResidual(int amplitude) {
  const std::size_t n = residual.size();
  std::uint8_t* r = residual.data();
  const int m = n ? *std::max_element(r, r + n) : 0;
  const int k = m == 0 ? 0 : 256 / m;
  const int lo = amplitude / 2, hi = 255 - amplitude / 2;
  // The stretch and clamp of each of the 256 values, once per level; the
  // noise of -1..1 then keeps every value within 0..255.
  std::uint8_t stretched[256];
  for (int v = 0; v < 256; ++v) stretched[v] = static_cast<std::uint8_t>(std::clamp(v * k, lo, hi));
  for (std::size_t i = 0; i < n; ++i) {
    // RandomBelow(3) by its two thresholds: 3r / 32767 reaches 1 at r = 10923
    // and 2 at r = 21845; 32767 counts as 0.
    const int draw = RandomNext();
    const int noise = (draw >= 10923) + (draw >= 21845) - 2 * (draw == 32767);
    r[i] = static_cast<std::uint8_t>(stretched[r[i]] + noise - 1);
  }
}

void OSketch::ComputeEdges() {
  std::fill(edges.begin(), edges.end(), 0);
  const int w = width;
  for (int y = 1; y < height - 1; ++y) {
    const std::uint8_t* up = &residual[static_cast<std::size_t>(y - 1) * w];
    const std::uint8_t* mid = up + w;
    const std::uint8_t* down = mid + w;
    std::int32_t* out = &edges[static_cast<std::size_t>(y) * w];
    for (int x = 1; x < w - 1; ++x) {
      const int sum = up[x - 1] + up[x] + up[x + 1] + mid[x - 1] + mid[x + 1] + down[x - 1] + down[x] + down[x + 1];
      const int e = 8 * mid[x] - sum;
      out[x] = e > 0 ? e : 0;
    }
  }
}

void OSketch::NormaliseEdges() {
  if (edges.empty()) return;
  const std::int32_t m = *std::max_element(edges.begin(), edges.end());
  if (m <= 0) return;
  const double f = 255.0 / m;
  for (std::int32_t& e : edges) e = static_cast<std::int32_t>(e * f);
}

void OSketch::SelectSeeds(int low, int high) {
  // Strengths are 0..255 after normalising: a counting sort, strongest first,
  // pixel order within one strength. The first pass keeps each pixel's
  // strength in the trace marks, which are all 0 between traces. Pixels of
  // strength 0 are never traced: one entry of strength 0 ends the list.
  const std::size_t n = edges.size();
  std::uint8_t* strength = traceMarks.data();
  int counts[257] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const int r = residual[i];
    const int e = std::clamp(edges[i], 0, 255);
    edgeLevels[i] = static_cast<std::uint8_t>(e);
    const int s = (r >= low && r <= high && inkBudget[i] > 0) ? e : 0;
    strength[i] = static_cast<std::uint8_t>(s);
    counts[256 - s]++;
  }
  for (int b = 1; b <= 256; ++b) counts[b] += counts[b - 1];
  const int seeded = counts[255];
  for (std::size_t i = 0; i < n; ++i) {
    const int s = strength[i];
    if (s) seeds[counts[255 - s]++] = SEdge{s, static_cast<int>(i)};
    strength[i] = 0;
  }
  if (static_cast<std::size_t>(seeded) < n) seeds[seeded] = SEdge{0, 0};
}

int OSketch::Candidates(int x, int y, SCandidate out[8]) const {
  // Neighbours with an edge value of 0 are never followed, so only the
  // others are listed (zeros would sort after them anyway); of a full list
  // the eighth is never followed. The sort key value * 8 + (7 - position)
  // is distinct per neighbour and keeps the listed order among equal values.
  const std::uint8_t* e = edgeLevels.data();
  int values[8];
  const int at = y * width + x;
  if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
    const std::uint8_t* up = e + at - width - 1;
    const std::uint8_t* mid = e + at - 1;
    const std::uint8_t* down = e + at + width - 1;
    values[0] = up[0], values[1] = up[1], values[2] = up[2];
    values[3] = mid[0], values[4] = mid[2];
    values[5] = down[0], values[6] = down[1], values[7] = down[2];
    if (!(values[0] | values[1] | values[2] | values[3] | values[4] | values[5] | values[6] | values[7])) return 0;
  } else {
    for (int k = 0; k < 8; ++k) {
      const int cx = x + kNeighbourDx[k], cy = y + kNeighbourDy[k];
      values[k] = (cx < 0 || cy < 0 || cx >= width || cy >= height) ? 0 : e[cy * width + cx];
    }
  }
  // Keys of value 0 stay 0 and sort last. A sorting network, largest first,
  // with no data-dependent branches.
  int keys[8];
  int count = 0;
  for (int k = 0; k < 8; ++k) {
    keys[k] = values[k] ? values[k] * 8 + (7 - k) : 0;
    count += values[k] != 0;
  }
  auto order = [&keys](int i, int j) {
    const int a = keys[i], b = keys[j];
    keys[i] = a > b ? a : b;
    keys[j] = a > b ? b : a;
  };
  order(0, 2), order(1, 3), order(4, 6), order(5, 7);
  order(0, 4), order(1, 5), order(2, 6), order(3, 7);
  order(0, 1), order(2, 3), order(4, 5), order(6, 7);
  order(2, 4), order(3, 5);
  order(1, 4), order(3, 6);
  order(1, 2), order(3, 4), order(5, 6);
  if (count == 8) count = 7;
  for (int i = 0; i < count; ++i) {
    const int k = 7 - (keys[i] & 7);
    out[i] = SCandidate{at + kNeighbourDy[k] * width + kNeighbourDx[k], keys[i] >> 3};
  }
  return count;
}

double OSketch::Trace(int x, int y, int maxLength) {
  trace[0] = OTracePoint{static_cast<double>(x), static_cast<double>(y)};
  traceIndex[0] = y * width + x;
  traceLength = 1;
  // Pixels in the trace are marked while it lasts: the marks stand for a
  // search of the trace.
  traceMarks[traceIndex[0]] = 1;
  SCandidate candidates[8];
  const int count = Candidates(x, y, candidates);
  for (int k = 0; k < count && traceLength < maxLength; ++k) Follow(candidates[k].index, maxLength);
  double sum = 0;
  for (int i = 0; i < traceLength; ++i) {
    const int at = traceIndex[i];
    sum += residual[at];
    edgeLevels[at] = 0;
    traceMarks[at] = 0;
  }
  return sum / traceLength;
}

void OSketch::Follow(int index, int maxLength) {
  // Followed pixels lie inside the picture.
  if (traceLength >= maxLength || traceMarks[index] || residual[index] == 0) return;
  traceMarks[index] = 1;
  const int x = index % width, y = index / width;
  traceIndex[traceLength] = index;
  trace[traceLength++] = OTracePoint{static_cast<double>(x), static_cast<double>(y)};
  SCandidate candidates[8];
  const int count = Candidates(x, y, candidates);
  for (int k = 0; k < count && traceLength < maxLength; ++k) Follow(candidates[k].index, maxLength);
}

void OSketch::FitAndStamp(double strokeWidth, int shade, int strength) {
  const int n = traceLength;
  double minX = 100000, minY = 100000, maxX = 0, maxY = 0;
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  bool allSameX = true;
  for (int i = 0; i < n; ++i) {
    const double px = trace[i].x, py = trace[i].y;
    if (px < minX) minX = px;
    if (px > maxX) maxX = px;
    if (py < minY) minY = py;
    if (py > maxY) maxY = py;
    sx += px;
    sy += py;
    sxy += px * py;
    sxx += px * px;
    if (px != trace[0].x) allSameX = false;
  }
  double x0, y0, x1, y1;
  if (sx > 0 && !allSameX) {
    const double a = (sx * sxy - sxx * sy) / (sx * sx - n * sxx);
    const double b = (sy - n * a) / sx;
    x0 = minX;
    y0 = b * minX + a;
    x1 = maxX;
    y1 = b * maxX + a;
  } else {
    x0 = minX;
    y0 = minY;
    x1 = maxX;
    y1 = maxY;
  }
  const double dx = x1 - x0, dy = y1 - y0;
  const int length = static_cast<int>(std::sqrt(dx * dx + dy * dy));
  if (length < 1) return;
  const double stepX = dx / length, stepY = dy / length;
  double pressure = strokeWidth * 3 * 0.25;
  double dp = strokeWidth * 0.25 / (length * 0.5);
  const int startX = static_cast<int>(x0 * 100), startY = static_cast<int>(y0 * 100);
  double x = x0, y = y0;
  for (int i = 0; i < length; ++i) {
    PencilStamp(drawing.data(), x, y, pressure, inkBudget.data());
    pressure += dp;
    if (pressure > strokeWidth && dp > 0) dp = -dp;
    x += stepX;
    y += stepY;
  }
  const int endX = static_cast<int>((x - stepX) * 100), endY = static_cast<int>((y - stepY) * 100);
  if (length < 600) {
    lines.push_back(OLine{static_cast<std::uint16_t>(startX), static_cast<std::uint16_t>(startY),
                          static_cast<std::uint16_t>(endX), static_cast<std::uint16_t>(endY),
                          static_cast<std::uint8_t>(strength), static_cast<std::uint8_t>(shade)});
    ++lineCount;
  }
}

void OSketch::PencilStamp(std::uint8_t* image, double x, double y, double p, double* budget) {
  if (!(x >= 0 && x < width - 1 && y >= 0 && y < height - 1)) return;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const double fx = x - ix, fy = y - iy;
  const std::size_t at = static_cast<std::size_t>(iy) * width + ix;
  const std::size_t cells[4] = {at, at + 1, at + width, at + width + 1};
  const double factors[4] = {1 - (1 - fx) * (1 - fy) * p, 1 - fx * (1 - fy) * p, 1 - (1 - fx) * fy * p,
                             1 - fx * fy * p};
  for (int k = 0; k < 4; ++k) {
    std::uint8_t& pixel = image[cells[k]];
    pixel = static_cast<std::uint8_t>(static_cast<int>(pixel * factors[k]));
    if (budget) {
      double& b = budget[cells[k]];
      b = factors[k] >= b ? 0 : b - factors[k];
    }
  }
}
