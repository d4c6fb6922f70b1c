#include "setup/clip_edit.h"

#include <algorithm>

#include "setup/keys.h"

namespace {
// One blink counter for every edit control.
int blinkCounter = 0;
}  // namespace

OClipEdit::OClipEdit() : editStyle(textStyle), measure_(1, 1) { shownFrames.push_back(&textLayer); }

bool OClipEdit::Load(const char* path) {
  const bool ok = OClip::Load(path);
  textAreaWidth = width;
  textAreaHeight = height;
  shownFrames.push_back(&textLayer);
  return ok;
}

void OClipEdit::Assign(const OClip* source) {
  OClip::Assign(source);
  shownFrames.push_back(&textLayer);
  textAreaWidth = width;
  textAreaHeight = height;
}

void OClipEdit::Animate(int elapsed) {
  if (!caretLayer.HasPixels() || caretLayer.Width() + caretLayer.Height() == 0) return;
  blinkCounter += elapsed;
  // The count starts again from 0: with ticks of 100, 300 is not yet enough and the caret changes
  // on the fourth.
  if (blinkCounter <= 300) return;
  blinkCounter = 0;
  // The key is set to the colour not in use, so the fill is painted in both phases; the caret is
  // hidden by taking the background colour.
  if (caretLayer.fillColor == editStyle.backColor) {
    caretLayer.fillColor = editStyle.textColor;
    caretLayer.Fill();
    caretLayer.colorKey = editStyle.backColor;
  } else {
    caretLayer.fillColor = editStyle.backColor;
    caretLayer.Fill();
    caretLayer.colorKey = editStyle.textColor;
  }
}

bool OClipEdit::TrackPointer(int px, int py, bool held) {
  if (!held && Hit(px, py)) {
    if (subClipCount > 2 && currentSubClip != 2) SelectFrame(0, 2);
    return true;
  }
  if (currentSubClip != 0) SelectFrame(0, 0);
  return false;
}

bool OClipEdit::PressAt(int px, int py) {
  if (Hit(px, py)) {
    SetFocus(true);
    SelectFrame(0, subClipCount >= 2 ? 1 : -1);
    return true;
  }
  SetFocus(false);
  SelectFrame(0, -1);
  return false;
}

void OClipEdit::SetFocus(bool on) {
  focused = on;
  if (on) {
    // A second press while focused must not push the layer again, since losing focus pops it once.
    if (!caretShown) shownFrames.push_back(&caretLayer);
    caret = 0;
    scroll = 0;
    caretShown = true;
    PlaceCaret();
  } else if (caretShown) {
    shownFrames.pop_back();
    caretShown = false;
  }
}

int OClipEdit::CaretOffset() {
  int w = 0, h = 0;
  // With scroll 2 and caret 5 this measures characters 2 to 4. A caret left of scroll gives an
  // empty string, not a negative length.
  const int from = std::min<int>(scroll, static_cast<int>(editText.size()));
  const int to = std::max(from, std::min<int>(caret, static_cast<int>(editText.size())));
  measure_.TextExtent(editText.substr(from, to - from).c_str(), &w, &h);
  return w;
}

void OClipEdit::RenderText() {
  textLayer.offsetX = marginX;
  textLayer.offsetY = marginY;
  textLayer.Create(std::max(1, textAreaWidth - marginX), std::max(1, textAreaHeight - marginY), -1);
  textStyle = editStyle;
  textStyle.backColor = textLayer.fillColor;
  const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(std::max(scroll, 0)), editText.size());
  textLayer.DrawText(editText.c_str() + from, 0, 0);
  textLayer.SetColorKey(-1);
  // Makes OEngine::CollectDirty queue a visible field even when its box and frame id are
  // unchanged.
  drawnVisible = false;
}

void OClipEdit::PlaceCaret() {
  caretLayer.Create(2, editStyle.pointSize, -1);
  caretLayer.fillColor = editStyle.textColor;
  caretLayer.Fill();
  caretLayer.SetColorKey(editStyle.backColor);
  caretLayer.offsetX = editText.empty() ? marginX : marginX + CaretOffset();
  caretLayer.offsetY = marginY + 3;
}

void OClipEdit::ScrollToFit() {
  scroll = 0;
  while (CaretOffset() > Available()) ++scroll;
  if (scroll > 0) --scroll;
}

int OClipEdit::KeyDown(int key, int) {
  const int length = static_cast<int>(editText.size());
  switch (key) {
    case keys::kLeft:
      if (caret > 0) {
        if (caret == scroll) {
          --scroll;
          RenderText();
        }
        --caret;
        PlaceCaret();
      }
      break;
    case keys::kRight:
      if (caret < length) {
        if (CaretOffset() > Available()) {
          ++scroll;
          RenderText();
        }
        ++caret;
        PlaceCaret();
      }
      break;
    case keys::kDelete:
      if (caret < length) {
        editText.erase(static_cast<std::size_t>(caret), 1);
        RenderText();
      }
      break;
    case keys::kHome:
      caret = 0;
      scroll = 0;
      RenderText();
      PlaceCaret();
      break;
    case keys::kEnd:
      caret = length;
      ScrollToFit();
      RenderText();
      PlaceCaret();
      break;
    default: break;
  }
  return 0;
}

void OClipEdit::Character(int code, int) {
  if (code == keys::kBackspaceCharacter) {
    if (!editText.empty() && caret > 0) {
      editText.erase(static_cast<std::size_t>(caret - 1), 1);
      --caret;
      ScrollToFit();
    }
  } else if (code >= 32 && code <= 127 && static_cast<int>(editText.size()) < maxLength) {
    editText.insert(editText.begin() + caret, static_cast<char>(code));
    ++caret;
    if (CaretOffset() > Available()) ++scroll;
  }
  RenderText();
  PlaceCaret();
}
