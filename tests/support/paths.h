#pragma once
#include <string>

// Folders the tests read from and write to, fixed by the build.
inline std::string AssetPath(const std::string& name) { return std::string(VELLORIA_SOURCE_DIR) + "/assets/" + name; }
inline std::string BinPath(const std::string& name) { return std::string(VELLORIA_BIN_DIR) + "/" + name; }

// A fresh folder for this test process, made on first use in the system's
// temporary folder ($TMPDIR, else /tmp; Windows: the user's temporary
// folder). A process that cannot make one ends with a message instead of
// writing elsewhere.
std::string ScratchDir();
// Another fresh folder there, named PREFIX-XXXXXX.
std::string MakeScratchFolder(const std::string& prefix);
// Both are removed with all they hold when the process ends, whether its
// tests passed or failed; VELLORIA_KEEP_TEST_FILES=1 keeps them (their paths
// are printed then).
void RemoveWhenTheProcessEnds(const std::string& folder);
