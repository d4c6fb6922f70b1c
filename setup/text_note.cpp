/*
 * Writes lines of text into a note clip's first frame, resized to fit them. The program-wide
 * textStyle is borrowed for this and put back at the end; with no lines the note is just hidden.
 */
#include "setup/text_note.h"

#include <algorithm>
#include <cstring>

void SetNoteText(OClip* note, const std::vector<std::string>& lines, const ANoteLook& look) {
  note->drawnVisible = false;
  note->visible = !lines.empty();
  if (lines.empty() || note->frames.empty()) return;
  const TextStyle kept = textStyle;
  textStyle = TextStyle{};
  textStyle.textColor = look.textColor;
  textStyle.backColor = look.backColor;
  textStyle.pointSize = look.pointSize;
  std::strcpy(textStyle.faceName, "Arial");
  OBitmap* frame = note->frames[0];
  std::vector<int> widths;
  int width = 1, lineHeight = 1;
  for (const std::string& line : lines) {
    int w = 0, h = 0;
    frame->TextExtent(line.c_str(), &w, &h);
    widths.push_back(w);
    width = std::max(width, w);
    lineHeight = std::max(lineHeight, h);
  }
  // As wide as the widest line: with widths 40 and 55, a right-aligned first line starts at 15.
  frame->Create(width, lineHeight * static_cast<int>(lines.size()), look.backColor);
  for (std::size_t i = 0; i < lines.size(); ++i)
    frame->DrawText(lines[i].c_str(), look.rightAligned ? width - widths[i] : 0, static_cast<int>(i) * lineHeight);
  frame->SetColorKey(look.backColor);
  note->width = frame->Width();
  note->height = frame->Height();
  textStyle = kept;
}
