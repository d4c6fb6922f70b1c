#pragma once

#include <string>
#include <vector>

// Each returns the process exit code and reports on stderr (check on stdout).
int PackCommand(const std::string& out, const std::vector<std::string>& photos);
int PhotosCommand(const std::string& inDir, const std::string& outDir);
int CheckCommand(const std::string& dir);
int ManifestCommand(const std::string& manifest, const std::string& out);
int InfoCommand(const std::string& clip);
int ExtractCommand(const std::string& clip, const std::string& dir);
