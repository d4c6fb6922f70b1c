// Configure mode: the settings program, waited for.
#include "loader/loader.h"
#include "platform/process.h"

void ConfigureMode(Loader& loader) {
  if (loader.settingsCommand.empty()) return;
  std::string why;
  const int pid = StartConfiguredProgram(loader, loader.settingsCommand, platform::ChildLifetime::Independent, &why);
  if (!pid) return SayCannotStart(loader, "EXESettings", loader.settingsCommand, why);
  // The program's end wakes the wait, as in run mode. A termination signal
  // ends the wait; the settings window stays open for its user, who closes
  // it (and saves) as usual.
  platform::HostDisplay& d = *loader.display;
  d.WakeOnChildEnd();
  platform::Event event;
  while (!platform::ProcessEnded(pid, 0)) {
    d.WaitEvent();
    while (d.PeekEvent(&event))
      if (event.kind == platform::EventKind::Quit) return;
  }
}
