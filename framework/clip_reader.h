// Reading the clip file format into an OClip.
#pragma once

class OClip;

constexpr char kClipMagic[12] = {'r', 'e', 'n', 'd', 'a', 'x', 'i', 'l', ' ', 'c', 'l', 'p'};
constexpr int kClipMaxImages = 1000;
constexpr int kClipHeaderSize = 28;
constexpr int kClipFrameRecordSize = 28;

inline bool IsJpegKind(int kind) { return kind == 10 || kind == 26; }
inline bool HasMaskKind(int kind) { return kind == 4 || kind == 5 || kind == 6 || kind == 26; }

// Fills an empty, reset clip from the file; false on any fault of the file.
bool ReadClipFile(const char* path, OClip* clip);
