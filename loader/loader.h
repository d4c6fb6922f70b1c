// The loader's one record of state and its three modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loader/command_line.h"
#include "loader/picture.h"
#include "platform/host_display.h"
#include "platform/process.h"

struct Loader {
  LoaderCommand command;
  std::string folder;  // the loader's own folder ("" when unknown)
  std::string configPath = "kestrune.ini";
  std::vector<std::string> lookedFor;  // every configuration file tried, in order
  std::string section;                 // the loader's own file name; also its window's title
  std::string runCommand;              // "EXE"
  std::string settingsCommand;         // "EXESettings"
  LoaderPicture picture;
  platform::HostDisplay* display = nullptr;
  platform::WindowId window = 0;
  // The renderer's windows made children of `window` so far: one, or one
  // per monitor from a renderer that covers each.
  std::vector<platform::WindowId> adopted;
};

constexpr char kLoaderClass[] = "KESTRUNE";
// The run-mode cover carries this role: a loader starting in run or preview
// mode while one exists ends at once. (Its title is the section name, so
// that the class-and-title check alone never finds a running loader.)
constexpr char kCoverRole[] = "grafitel-cover";
// What a run claims on the desktop (HostDisplay::ClaimRun) before its cover
// exists.
constexpr char kRunClaim[] = "KESTRUNE_RUN";
// In the environment of every program a loader starts: a loader that finds
// it there starts nothing.
constexpr char kStartedByLoader[] = "GRAFITEL_STARTED_BY_LOADER";
// Names the window a started program draws into (the cover), as the X
// screen-saver daemons name theirs.
constexpr char kScreenSaverWindow[] = "XSCREENSAVER_WINDOW";

// Finds the configuration for the executable at `executablePath`: the
// kestrune.ini beside it, else the one in the data folder installed with it.
void LocateConfiguration(Loader& loader, const std::string& executablePath);
bool ConfigurationFound(const Loader& loader);
std::uint32_t BackgroundColor(const Loader& loader);  // "BkColor" as 0xRRGGBB
// The loader's window, `width` x `height`: titled with the section, of the
// loader's class, in the configured background colour, without a caption.
platform::WindowDesc LoaderWindow(const Loader& loader, int width, int height);

// Starts a configured command line ("EXE", "EXESettings"); its working
// folder is the folder written in it. Returns the process id, or 0 with the
// reason in `why` (a line naming the loader itself is refused).
int StartConfiguredProgram(const Loader& loader, const std::string& commandLine, platform::ChildLifetime lifetime,
                           std::string* why);
// Tells the user that the command line of `key` could not start and why (on
// stderr, and on Windows in a message box), once the screen is the user's again.
void SayCannotStart(const Loader& loader, const char* key, const std::string& commandLine, const std::string& why);

void RunMode(Loader& loader);
void ConfigureMode(Loader& loader);
void PreviewMode(Loader& loader);
