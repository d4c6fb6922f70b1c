/*
 * Hands the loader's configured command lines to the platform layer, adding its folder to a start
 * and the configuration path to a failure report, so the user knows which file to edit.
 */
#include "loader/loader.h"

int StartConfiguredProgram(const Loader& loader, const std::string& commandLine, platform::ChildLifetime lifetime,
                           std::string* why) {
  return platform::StartCommandLine(commandLine, loader.folder, lifetime, why);
}

void SayCannotStart(const Loader& loader, const char* key, const std::string& commandLine, const std::string& why) {
  platform::ReportStartFailure("grafitel: cannot start " + commandLine + ": " + why + "\n(" + key + " in " +
                               loader.configPath + ")");
}
