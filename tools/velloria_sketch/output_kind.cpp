/*
 * Finds the output kind by looking the path's extension up in one table, ignoring case; the same
 * table gives each kind's name back.
 */
#include "tools/velloria_sketch/output_kind.h"

#include <strings.h>

namespace {

struct SKindName {
  OutputKind kind;
  const char* name;
};
constexpr SKindName kKinds[] = {
    {OutputKind::Png, "png"}, {OutputKind::Mp4, "mp4"}, {OutputKind::WebM, "webm"}, {OutputKind::Gif, "gif"}};

}  // namespace

OutputKind OutputKindOf(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: "out.d/sketch" has no extension and gives
  // Unknown.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return OutputKind::Unknown;
  for (const SKindName& k : kKinds)
    if (strcasecmp(path.c_str() + dot + 1, k.name) == 0) return k.kind;
  return OutputKind::Unknown;
}

const char* OutputKindName(OutputKind kind) {
  for (const SKindName& k : kKinds)
    if (k.kind == kind) return k.name;
  return "unknown";
}

const char* SupportedExtensions() { return ".png, .mp4, .webm, .gif"; }
