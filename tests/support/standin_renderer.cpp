// A stand-in for the renderer in the loader's tests: opens a window (which
// carries its process id), notes the signals it gets in a log file, and can
// be told to ignore SIGTERM or to end by itself.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backends.h"

namespace {
volatile sig_atomic_t terminated = 0;
void OnTerm(int) { terminated = 1; }
}  // namespace

int main(int argc, char** argv) {
  bool ignoreTerm = false;
  int exitAfter = -1, width = 0, height = 0;
  const char* log = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--ignore-term"))
      ignoreTerm = true;
    else if (!std::strcmp(argv[i], "--exit-after") && i + 1 < argc)
      exitAfter = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--size") && i + 2 < argc)
      width = std::atoi(argv[++i]), height = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--log") && i + 1 < argc)
      log = argv[++i];
  }
  auto note = [&](const char* what) {
    if (!log) return;
    FILE* f = std::fopen(log, "a");
    if (f) {
      std::fprintf(f, "%s\n", what);
      std::fclose(f);
    }
  };
  note("started");
  note(("pid " + std::to_string(getpid())).c_str());
  struct sigaction sa = {};
  sa.sa_handler = OnTerm;
  sigaction(SIGTERM, &sa, nullptr);
  auto display = platform::CreateX11Display();
  if (!display) return 3;
  int sw, sh;
  display->ScreenSize(&sw, &sh);
  platform::WindowDesc desc;
  desc.title = "stand-in";
  desc.className = "StandIn";
  desc.width = width ? width : sw;
  desc.height = height ? height : sh;
  desc.background = 0x00FF00;
  desc.caption = false;
  platform::WindowId w = display->CreateWindow(desc);
  display->ShowWindow(w);
  const std::uint32_t start = display->Milliseconds();
  for (;;) {
    platform::Event e;
    while (display->PeekEvent(&e)) {
    }
    if (terminated) {
      note("SIGTERM");
      terminated = 0;
      if (!ignoreTerm) return 0;
    }
    if (exitAfter >= 0 && static_cast<int>(display->Milliseconds() - start) >= exitAfter) {
      note("exit by itself");
      return 0;
    }
    display->WaitEventFor(20);
  }
}
