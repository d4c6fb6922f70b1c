// velloria-idle's two jobs: watching the session (the renderer started when
// it goes idle, ended at the next input) and switching that on or off for
// the user's later sessions (an XDG autostart entry).
#pragma once

#include <string>
#include <vector>

// The name the watcher holds on the session bus: one watcher a session.
constexpr const char* kWatcherBusName = "org.velloria.Grafitel.IdleWatcher";

struct WatchOptions {
  int timeoutSeconds = 300;
  std::vector<std::string> renderer;  // the program and its arguments
};

// Runs until the session ends or a termination signal; the exit status.
int WatchSession(const WatchOptions& options);

// --enable: the autostart entry installed beside the data copied into the
// user's autostart folder, and a watcher started now for this session.
// --disable: that entry removed and this session's watcher ended. The exit
// status; one line on stderr when something fails.
int EnableWatcher(const std::string& self, const std::string& installedEntry);
int DisableWatcher();
