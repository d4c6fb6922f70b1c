// The renderer as it runs full screen, but with the random generator seeded
// from the command line, so that two builds draw the same pictures with the
// same pencils and their costs compare. Used by cost.sh --seed; ends on
// SIGTERM like the renderer.
//
//   seeded_renderer DATA_FOLDER SEED
#include <cstdio>
#include <cstdlib>

#include "bench/renderer_window.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "renderer/random.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: seeded_renderer DATA_FOLDER SEED\n");
    return 2;
  }
  platform::GiveLargeBlocksBackWhenFreed();  // as the renderer does
  OPlaylist playlist;
  ORendererWindow window(&playlist);
  platform::DefaultDisplay().QuitOnTerminateSignal();
  if (!CreateRendererWindow(window, playlist, argv[1])) return 1;
  RandomSeed(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  window.SetTickInterval(1);
  window.Show();
  return window.Run();
}
