#pragma once
#include <string>

// Folders the tests read from and write to, fixed by the build.
inline std::string AssetPath(const std::string& name) { return std::string(VELLORIA_SOURCE_DIR) + "/assets/" + name; }
inline std::string BinPath(const std::string& name) { return std::string(VELLORIA_BIN_DIR) + "/" + name; }
std::string ScratchDir();  // a fresh temporary folder for this test process
