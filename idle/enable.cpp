// Switching the watcher on and off for the user: an XDG autostart entry in
// the user's autostart folder, which the session starts at each login, and
// the watcher of the running session started or ended at once.
#include <cstdio>
#include <string>

#include "idle/watcher.h"
#include "platform/files.h"
#include "platform/idle_monitor.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace {

constexpr const char* kEntryName = "velloria-idle.desktop";

std::string AutostartFolder() { return platform::UserConfigFolder() + "/autostart"; }

}  // namespace

int EnableWatcher(const std::string& self, const std::string& installedEntry) {
  std::string entry, error;
  if (!platform::ReadWholeFile(installedEntry, &entry)) {
    std::fprintf(stderr, "velloria-idle: cannot read the autostart entry %s\n", installedEntry.c_str());
    return 1;
  }
  const std::string folder = AutostartFolder();
  if (!platform::MakeDirectories(folder) || !platform::WriteFileReplacing(folder + "/" + kEntryName, entry, &error)) {
    std::fprintf(stderr, "velloria-idle: cannot write %s/%s: %s\n", folder.c_str(), kEntryName,
                 error.empty() ? "cannot make the folder" : error.c_str());
    return 1;
  }
  std::printf("velloria-idle: on from the next login (%s/%s)\n", folder.c_str(), kEntryName);
  if (platform::SessionBusNameOwner(kWatcherBusName) > 0) return 0;  // this session's runs already
  std::string why;
  if (!platform::StartProcess({self, "--detach"}, "", platform::ChildLifetime::Independent, &why)) {
    std::fprintf(stderr, "velloria-idle: cannot start the watcher now: %s\n", why.c_str());
    return 1;
  }
  std::puts("velloria-idle: and watching this session now");
  return 0;
}

int DisableWatcher() {
  const std::string path = AutostartFolder() + "/" + kEntryName;
  if (platform::PathExists(path) && std::remove(path.c_str()) != 0) {
    std::fprintf(stderr, "velloria-idle: cannot remove %s\n", path.c_str());
    return 1;
  }
  std::printf("velloria-idle: off (%s removed)\n", path.c_str());
  const int watcher = platform::SessionBusNameOwner(kWatcherBusName);
  if (watcher <= 0) return 0;
  platform::AskProcessToEnd(watcher);
  std::puts("velloria-idle: this session's watcher ends now");
  return 0;
}
