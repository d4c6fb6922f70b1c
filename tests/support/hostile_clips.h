#pragma once
#include <string>
#include <vector>

// Clip files made to cost a careless reader much: recorded sizes far beyond
// their payloads, payloads cut short, things that are not regular files.
struct HostileClip {
  std::string name;
  bool loads;  // whether the reader still accepts it (with nothing worth showing)
};

// Makes every hostile clip as `folder`/NAME.clp and lists them.
std::vector<HostileClip> MakeHostileClips(const std::string& folder);
// Makes the one named clip as `path`.
void MakeHostileClip(const std::string& name, const std::string& path);
