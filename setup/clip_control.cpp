/*
 * Tests a point against a control's box and, with exactHit, against the colour key of its first
 * shown frame, and switches looks.
 */
#include "setup/controls.h"

bool OClipControl::HitTest(int px, int py) const {
  if (!InBox(px, py)) return false;
  if (!exactHit) return true;
  const OBitmap* f = shownFrames.empty() ? nullptr : shownFrames[0];
  if (!f || !f->HasPixels()) return false;
  const int u = static_cast<int>(px - x - f->offsetX), v = static_cast<int>(py - y - f->offsetY);
  // The box includes its far edges, so u can equal the frame's width here.
  if (u < 0 || u >= f->Width() || v < 0 || v >= f->Height()) return false;
  return f->PixelAt(u, v) != f->colorKey;
}

void OClipControl::ShowLook(int sequence) {
  if (currentSubClip != sequence || subClipCount == 0) SelectFrame(0, sequence);
}
