// The stroke preparation beside OpenCV's cv::pencilSketch on the same
// pixels, in one run: the two take turns on each photo, and the medians of
// their times give the ratio (preparation / pencilSketch). Both run on one
// thread, the preparation's own way.
//
//   prepare_vs_pencil_sketch [--repeat N] [--contrast N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include "framework/bitmap.h"
#include "framework/bitmap_scale.h"
#include "renderer/random.h"
#include "renderer/sketch.h"
#include "renderer/sketch_levels.h"

namespace {

const char kUsage[] =
    "usage: prepare_vs_pencil_sketch [--repeat N] [--contrast N]\n"
    "\n"
    "Times the stroke preparation (seeded, contrast N, default 32) and OpenCV's\n"
    "pencilSketch (its default parameters) on the same photos, 640x480 and\n"
    "640x360, taking turns N times (default 15), and prints the median times\n"
    "and their ratio. Both run on one thread.\n";

struct SPhoto {
  std::string name;
  OBitmap bitmap;
};

// The bundled photo `file` cut or padded (with its own last rows) to
// width x height, after scaling it down to that width.
bool LoadPhoto(const char* file, int width, int height, SPhoto* photo) {
  OBitmap loaded;
  if (!loaded.LoadJpeg((std::string(VELLORIA_SOURCE_DIR) + "/assets/photos/" + file).c_str())) return false;
  OBitmap scaled;
  // Points at whichever picture is copied below; both live until the function returns.
  const OBitmap* source = &loaded;
  if (loaded.Width() > width) {
    // The height limit is the picture's own height, so the width alone decides the scale:
    // 1920x1080 fitted to 640 becomes 640x360.
    if (!ScaleDownToFit(loaded, width, loaded.Height(), &scaled)) return false;
    source = &scaled;
  }
  photo->bitmap.Create(width, height, -1);
  // Rows past the end repeat the last one: with 427 rows, rows 427 to 479 are copies of row 426. A
  // taller picture loses its bottom rows, and the smaller of the two widths keeps the copy inside
  // both rows.
  for (int y = 0; y < height; ++y)
    std::memcpy(photo->bitmap.Row(y), source->Row(std::min(y, source->Height() - 1)),
                static_cast<std::size_t>(std::min(width, source->Width())) * 3);
  photo->name = std::string(file) + " as " + std::to_string(width) + "x" + std::to_string(height);
  return true;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its own copy to sort, so the caller's order stays. The vector must not be empty, which a
// repeat count of at least 1 ensures. 15 times give the eighth smallest; an even number gives the
// upper of the two middle ones.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 15, contrast = 32;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // An option given last, without its value, falls through to the unknown-argument message.
    if ((a == "--repeat" || a == "--contrast") && i + 1 < argc) {
      const int v = std::atoi(argv[++i]);
      // atoi gives 0 for text that is not a number, so this test turns that away too.
      if (v < 1) {
        std::fprintf(stderr, "prepare_vs_pencil_sketch: %s wants a positive number\n", a.c_str());
        return 2;
      }
      (a == "--repeat" ? repeat : contrast) = v;
      continue;
    }
    std::fprintf(stderr, "prepare_vs_pencil_sketch: unknown argument %s\n\n%s", a.c_str(), kUsage);
    return 2;
  }
  cv::setNumThreads(1);
  std::vector<SPhoto> photos(2);
  if (!LoadPhoto("rocket_640x427.jpg", 640, 480, &photos[0]) ||
      !LoadPhoto("seeding_1920x1080.jpg", 640, 360, &photos[1])) {
    std::fprintf(stderr, "prepare_vs_pencil_sketch: cannot read the bundled photos\n");
    return 1;
  }
  std::printf("contrast %d, %d turns, medians\n", contrast, repeat);
  for (const SPhoto& photo : photos) {
    const int w = photo.bitmap.Width(), h = photo.bitmap.Height();
    cv::Mat bgr(h, w, CV_8UC3);
    // Copied row by row because the bitmap keeps its rows bottom-up and the Mat top-down. It
    // happens before the turns, so it is not timed.
    for (int y = 0; y < h; ++y) std::memcpy(bgr.ptr(y), photo.bitmap.Row(y), static_cast<std::size_t>(w) * 3);
    cv::Mat gray, color;
    // The sketch and both Mats are kept across the turns, so buffers that can be reused cost their
    // allocation in the first turn, which the median plays down.
    OSketch sketch;
    std::vector<double> ours, theirs;
    for (int r = 0; r < repeat; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      // The same seed in every turn gives the preparation the same random numbers, so the times
      // differ by the machine's noise and not by the lines chosen.
      RandomSeed(7);
      PrepareSketch(sketch, &photo.bitmap, contrast, nullptr);
      auto t1 = std::chrono::steady_clock::now();
      cv::pencilSketch(bgr, gray, color);
      auto t2 = std::chrono::steady_clock::now();
      ours.push_back(Milliseconds(t1 - t0));
      theirs.push_back(Milliseconds(t2 - t1));
    }
    // A ratio above 1 means that the preparation is the slower: 30 ms against 20 ms gives 1.50.
    const double a = Median(ours), b = Median(theirs);
    std::printf("%-36s preparation %7.2f ms (%d lines)  pencilSketch %7.2f ms  ratio %.2f\n", photo.name.c_str(), a,
                sketch.lineCount, b, a / b);
  }
  return 0;
}
