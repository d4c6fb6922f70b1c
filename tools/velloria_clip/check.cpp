// check: reads every photo below a folder as the renderer's reader does and
// says which cannot be drawn, and why.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/photo.h"
#include "framework/printable_name.h"
#include "platform/files.h"
#include "tools/velloria_clip/commands.h"

// Returns 0 only when at least one photo was found and every one could be read; a missing folder,
// one without photos or any refusal gives 1.
int CheckCommand(const std::string& dir) {
  const platform::PathKind kind = platform::KindOfPath(dir);
  if (kind != platform::PathKind::Folder) {
    std::printf("%s: %s\n", PrintableName(dir).c_str(),
                kind == platform::PathKind::Missing ? "no such folder" : "not a folder");
    return 1;
  }
  std::vector<std::string> paths = platform::ListFilesRecursively(dir, kPhotoExtensions);
  if (paths.empty()) {
    std::printf("%s: no photos (%s) in it\n", PrintableName(dir).c_str(), kPhotoFormatNames);
    return 1;
  }
  // Sorted, so that the report's order does not depend on how the folder is listed.
  std::sort(paths.begin(), paths.end());
  std::size_t refused = 0;
  for (const std::string& path : paths) {
    // Declared inside the loop, so each photo starts with an empty picture and reason.
    OBitmap picture;
    std::string why;
    if (ReadPhoto(path, OPhotoRequest(), &picture, nullptr, &why)) continue;
    ++refused;
    std::printf("%s: %s\n", PrintableName(path).c_str(), why.c_str());
    // Shows each refusal at once, even through a pipe, while later photos are still being read.
    std::fflush(stdout);
  }
  if (refused == 0)
    std::printf("all %zu photos can be drawn\n", paths.size());
  else
    std::printf("%zu of %zu photos cannot be drawn\n", refused, paths.size());
  return refused == 0 ? 0 : 1;
}
