// The screen-saver command line: which mode, and for preview the parent window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LoaderMode { Configure, Preview, ChangePassword, Run };

struct LoaderCommand {
  LoaderMode mode = LoaderMode::Run;
  std::uint64_t window = 0;  // preview: the parent window; 0 when none could be read
};

// `args` are the arguments after the program path.
LoaderCommand ParseLoaderCommand(const std::vector<std::string>& args);
