// A line or two of text drawn by the program onto the settings screen, in
// the skin's colours: a clip whose one frame is the text, the background
// colour keyed out.
#pragma once

#include <string>
#include <vector>

#include "framework/clip.h"

struct ANoteLook {
  int textColor;
  int backColor;  // the colour beneath, keyed out; antialiased edges blend to it
  int pointSize;
  bool rightAligned;  // lines end at the same x rather than start there
};

// Redraws `note` with the lines (none: hidden) and marks it for repainting.
void SetNoteText(OClip* note, const std::vector<std::string>& lines, const ANoteLook& look);
