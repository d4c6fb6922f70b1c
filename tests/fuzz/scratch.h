// Where a fuzzer keeps the files it writes and reads back: the folder that
// run_fuzzer.sh makes for the run and removes after it
// (VELLORIA_FUZZ_SCRATCH), else the folder it was started in.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string FuzzScratchPath(const std::string& name) {
  const char* folder = std::getenv("VELLORIA_FUZZ_SCRATCH");
  return std::string(folder && *folder ? folder : ".") + "/" + std::to_string(getpid()) + "-" + name;
}
