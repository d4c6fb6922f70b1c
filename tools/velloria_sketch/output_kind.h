// What velloria-sketch writes, by the output file's extension.
#pragma once

#include <string>

enum class OutputKind { Png, Mp4, WebM, Gif, Unknown };

// By the extension of `path`, in any case.
OutputKind OutputKindOf(const std::string& path);
// "mp4", "webm", "gif" (the container's short name), "png".
const char* OutputKindName(OutputKind kind);
// The extensions understood, for messages: ".png, .mp4, .webm, .gif".
const char* SupportedExtensions();
