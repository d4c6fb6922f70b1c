// Where the renderer's CPU goes, phase by phase: drives the renderer's own
// ticks on the display, 100 ms apart, with its random generator seeded, and
// times each tick on this thread's CPU clock, by the phase it ran in
// (drawing, preparing a picture, waiting for the picture reader, erasing,
// fading), with the longest tick of each phase on the CPU and wall clocks. Also reports the X
// server's CPU over the run when given its process id. Run by
// bench/cost.sh --phases.
//
//   tick_phases DATA_FOLDER TICKS SEED [X_SERVER_PID]
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/renderer_window.h"
#include "renderer/random.h"

namespace {

long long ThreadNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// CPU time of every thread of a process in nanoseconds (0 when unknown).
long long ProcessNanoseconds(long pid) {
  if (pid <= 0) return 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long total = 0;
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    long long run = 0;
    if (FILE* f = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
      if (std::fscanf(f, "%lld", &run) == 1) total += run;
      std::fclose(f);
    }
  }
  closedir(dir);
  return total;
}

long long WallNanoseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

enum { kDrawing, kPreparing, kWaiting, kErasing, kFading, kPhases };
const char* const kPhaseNames[kPhases] = {"drawing", "preparing", "waiting", "erasing", "fading"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || std::atoi(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: tick_phases DATA_FOLDER TICKS SEED [X_SERVER_PID]\n");
    return 2;
  }
  const int ticks = std::atoi(argv[2]);
  const long serverPid = argc == 5 ? std::atol(argv[4]) : 0;
  OPlaylist playlist;
  ORendererWindow window(&playlist);
  if (!CreateRendererWindow(window, playlist, argv[1])) return 1;
  window.Show();
  // Only the ticks called below: the window's own timer would add more.
  window.SetTickInterval(1 << 30);
  RandomSeed(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  bool dispatched;
  int code;
  const auto dispatchAll = [&] {
    while (!window.DispatchOnePending(&dispatched, &code) && dispatched) {
    }
  };
  dispatchAll();

  long long spent[kPhases] = {}, count[kPhases] = {}, total = 0;
  long long longest[kPhases] = {}, longestWall[kPhases] = {};
  const long long server0 = ProcessNanoseconds(serverPid);
  for (int i = 0; i < ticks; ++i) {
    const bool waited = window.drawState == DrawState::WaitingForPicture;
    int phase = window.drawState == DrawState::NextPicture || waited ? kPreparing
                : window.drawState == DrawState::Erasing
                    ? (window.eraser.eraserPhase == OEraser::kFading ? kFading : kErasing)
                    : kDrawing;
    const long long start = ThreadNanoseconds(), wallStart = WallNanoseconds();
    window.OnTick(100);
    dispatchAll();
    // Waiting: the picture reader was still reading the next picture when
    // the tick ended (a tick that received it and prepared it is preparing).
    if (window.drawState == DrawState::WaitingForPicture) phase = kWaiting;
    const long long tick = ThreadNanoseconds() - start;
    longest[phase] = std::max(longest[phase], tick);
    longestWall[phase] = std::max(longestWall[phase], WallNanoseconds() - wallStart);
    spent[phase] += tick;
    count[phase]++;
    total += tick;
    if ((i + 1) % 100 == 0) std::fprintf(stderr, "\r%d of %d ticks", i + 1, ticks);
    usleep(100000);
  }
  std::fprintf(stderr, "\n");
  std::printf("%d ticks: %.3f ms a tick, %.3f %% of a core at 10 ticks a second\n", ticks, total / 1e6 / ticks,
              total / 1e6 / ticks / 100 * 100);
  if (serverPid > 0) std::printf("X server: %.3f ms a tick\n", (ProcessNanoseconds(serverPid) - server0) / 1e6 / ticks);
  for (int p = 0; p < kPhases; ++p)
    std::printf("  %-9s %5lld ticks  %8.3f ms a tick  %8.1f ms  %4.1f %%  longest %8.3f ms (%8.3f ms wall)\n",
                kPhaseNames[p], count[p], count[p] ? spent[p] / 1e6 / count[p] : 0.0, spent[p] / 1e6,
                total ? 100.0 * spent[p] / total : 0.0, longest[p] / 1e6, longestWall[p] / 1e6);
  return 0;
}
