#include "setup/engine.h"

#include <algorithm>
#include <cmath>

#include "setup/controls.h"
#include "setup/keys.h"

namespace {

bool Overlap(const ORect& a, const ORect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

ORect ToRect(const OBox& b) { return ORect{b.x, b.y, b.x + b.width, b.y + b.height}; }

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Where entry 0 of the shown frames is drawn: the position truncated, plus the frame's offset.
OBox FrameBox(const OClip* clip) {
  const OBitmap* f = clip->shownFrames.empty() ? nullptr : clip->shownFrames[0];
  if (!f) return OBox{static_cast<int>(clip->x), static_cast<int>(clip->y), 0, 0};
  return OBox{static_cast<int>(clip->x) + f->offsetX, static_cast<int>(clip->y) + f->offsetY,
              f->HasPixels() ? f->Width() : 0, f->HasPixels() ? f->Height() : 0};
}

}  // namespace

OEngine::OEngine(OWindow* w, int ox, int oy, int aw, int ah)
    : window(w), areaWidth(aw), areaHeight(ah), originX(ox), originY(oy) {}

OEngine::~OEngine() {
  controls.clear();
  for (OClip* clip : clips) delete clip;  // NOLINT(cppcoreguidelines-owning-memory): the screen owns its clips
  clips.clear();
}

bool OEngine::AddClip(OClip* clip) {
  if (!clip || (clip->frameCount == 0 && clip->subClipCount == 0)) return false;
  clips.push_back(clip);
  return true;
}

bool OEngine::AddControl(OClipControl* control) {
  if (!control || (control->frameCount == 0 && control->subClipCount == 0)) return false;
  clips.push_back(control);
  controls.push_back(control);
  return true;
}

void OEngine::RemoveClip(OClip* clip) {
  auto it = std::find(clips.begin(), clips.end(), clip);
  if (it == clips.end()) return;
  const int cx = static_cast<int>(clip->x), cy = static_cast<int>(clip->y);
  const int left = std::min(clip->drawnRect.x, cx), top = std::min(clip->drawnRect.y, cy);
  dirtyRects.push_back(
      ORect{left, top, std::max(clip->drawnRect.x, cx) + clip->width, std::max(clip->drawnRect.y, cy) + clip->height});
  clips.erase(it);
  // A control that dies this way leaves the input list too.
  controls.erase(std::remove(controls.begin(), controls.end(), clip), controls.end());
  delete clip;  // NOLINT(cppcoreguidelines-owning-memory): the screen owns its clips
}

void OEngine::RemoveControl(OClipControl* control) {
  controls.erase(std::remove(controls.begin(), controls.end(), control), controls.end());
  RemoveClip(control);
}

void OEngine::SortByDepth() {
  // Larger z comes first, so it is painted first and smaller z covers it. std::sort may reorder
  // clips of equal z.
  std::sort(clips.begin(), clips.end(), [](const OClip* a, const OClip* b) { return a->z > b->z; });
}

void OEngine::Update(int elapsed) {
  const int interval = window && window->TickInterval() > 0 ? window->TickInterval() : 1;
  // Whole intervals only.
  const double k = std::min(5.0, static_cast<double>(elapsed / interval));  // NOLINT(bugprone-integer-division)
  for (std::size_t i = 0; i < clips.size();) {
    OClip* clip = clips[i];
    if (clip->moving) Advance(clip, k);
    clip->Animate(elapsed);
    if (clip->lifetime != 0) {
      ++i;
      continue;
    }
    clip->OnExpire();
    RemoveClip(clip);
  }
  if (skipRedraw) {
    skipRedraw = false;
    return;
  }
  if (redrawMode == kFullRedraw)
    FullRedraw();
  else if (redrawMode == kDirtyRedraw)
    RedrawDirty();
}

void OEngine::Advance(OClip* c, double k) {
  if (c->waypoints.empty()) {
    c->x += c->velocityX * k;
    c->y += c->velocityY * k;
    c->z += c->velocityZ * k;
    return;
  }
  const PointSpeed p = c->waypoints.front();
  const double dx = p.x - c->x, dy = p.y - c->y;
  double sx = 0, sy = 0;
  bool small = false;
  if (std::fabs(dx) < 0.00001) {
    sx = 0.00001;
    sy = Sign(dy) * p.speed;
    small = true;
  }
  if (std::fabs(dy) < 0.00001) {
    sy = 0.00001;
    sx = Sign(dx) * p.speed;
    small = true;
  }
  if (!small) {
    const double m = std::fabs(dy / dx);
    const double a = std::sqrt(p.speed * p.speed / (m * m + 1));
    sx = Sign(dx) * a;
    sy = Sign(dy) * m * std::fabs(sx);
  }
  sx *= k;
  sy *= k;
  if ((c->x - p.x) * (c->x - p.x) + (c->y - p.y) * (c->y - p.y) > sx * sx + sy * sy) {
    c->x += sx;
    c->y += sy;
    return;
  }
  c->x = p.x;
  c->y = p.y;
  c->waypoints.pop_front();
  if (!c->waypoints.empty()) {
    c->OnWaypoint(p);
  } else {
    c->OnPathEnd(p);
    c->velocityX = c->velocityY = 0;
  }
}

void OEngine::QueueDirty(ORect r) {
  // One walk: what overlaps is merged into r and taken out; r goes last.
  for (std::size_t i = 0; i < dirtyRects.size();) {
    if (Overlap(dirtyRects[i], r)) {
      const ORect& d = dirtyRects[i];
      r = ORect{std::min(r.left, d.left), std::min(r.top, d.top), std::max(r.right, d.right),
                std::max(r.bottom, d.bottom)};
      dirtyRects.erase(dirtyRects.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (r.left < r.right && r.top < r.bottom) dirtyRects.push_back(r);
}

void OEngine::CollectDirty(OClip* clip) {
  clip->newRect = FrameBox(clip);
  const int frameId = clip->FrameId();
  if (clip->newRect != clip->drawnRect || frameId != clip->drawnFrameId || clip->drawnVisible != clip->visible) {
    // The old box is queued to be wiped, the new one to be painted. A clip that was not showing
    // has nothing to wipe.
    if (clip->drawnVisible) QueueDirty(ToRect(clip->drawnRect));
    QueueDirty(ToRect(clip->newRect));
  }
  clip->drawnRect = clip->newRect;
  clip->drawnVisible = clip->visible;
  clip->drawnFrameId = frameId;
}

void OEngine::RedrawDirty() {
  if (!backBuffer) return;
  for (OClip* clip : clips) CollectDirty(clip);
  for (const ORect& r : dirtyRects) {
    backBuffer->fillColor = clearColor;
    backBuffer->Fill(&r);
    for (OClip* clip : clips) {
      if (!clip->visible) continue;
      const ORect box{clip->newRect.x, clip->newRect.y, clip->newRect.x + clip->width, clip->newRect.y + clip->height};
      if (!Overlap(box, r)) continue;
      const ORect inter{std::max(box.left, r.left), std::max(box.top, r.top), std::min(box.right, r.right),
                        std::min(box.bottom, r.bottom)};
      OBitmap* f = clip->shownFrames.empty() ? nullptr : clip->shownFrames[0];
      if (!f || !f->HasPixels()) continue;
      const int fx = static_cast<int>(f->offsetX + clip->x), fy = static_cast<int>(f->offsetY + clip->y);
      const ORect frame{fx, fy, fx + f->Width(), fy + f->Height()};
      if (!Overlap(frame, inter)) continue;
      const ORect part{std::max(frame.left, inter.left) - fx, std::max(frame.top, inter.top) - fy,
                       std::min(frame.right, inter.right) - fx, std::min(frame.bottom, inter.bottom) - fy};
      backBuffer->Draw(f, fx, fy, &part);
    }
  }
  for (const ORect& r : dirtyRects)
    if (window) window->DrawBitmap(backBuffer.get(), originX, originY, &r);
  dirtyRects.clear();
}

void OEngine::FullRedraw() {
  if (!backBuffer) return;
  backBuffer->fillColor = clearColor;
  backBuffer->Fill();
  for (OClip* clip : clips) {
    clip->drawnRect = clip->newRect = FrameBox(clip);
    if (!clip->visible) continue;
    for (OBitmap* entry : clip->shownFrames)
      if (entry)
        backBuffer->Draw(entry, static_cast<int>(entry->offsetX + clip->x), static_cast<int>(entry->offsetY + clip->y));
  }
  if (window) window->DrawBitmap(backBuffer.get(), originX, originY);
}

void OEngine::RedrawBelow() {
  if (!below) return;
  // Goes down first, so the lowest screen is painted first and the upper ones cover it.
  below->RedrawBelow();
  below->FullRedraw();
}

OClipControl* OEngine::MouseMove(int x, int y) {
  OClipControl* hit = nullptr;
  // Every visible control is told, so those the pointer left can reset their look. Of several hits
  // the last in the list is returned.
  for (OClipControl* c : controls)
    if (c->visible && c->TrackPointer(x - originX, y - originY, buttonDown)) hit = c;
  return hit;
}

OClipControl* OEngine::LeftButtonDown(int x, int y) {
  buttonDown = true;
  OClipControl* hit = nullptr;
  for (OClipControl* c : controls)
    if (c->visible && c->PressAt(x - originX, y - originY)) hit = c;
  return hit;
}

OClipControl* OEngine::LeftButtonUp(int x, int y) {
  buttonDown = false;
  OClipControl* result = nullptr;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    OClipControl* c = controls[i];
    if (c->visible && c->ReleaseAt(x - originX, y - originY)) {
      result = c;
      if (c->pressed) {
        // A click ends the scan; after any release no control stays pressed.
        for (std::size_t j = i; j < controls.size(); ++j) controls[j]->pressed = false;
        OnClick(c);
        return c;
      }
    }
    c->pressed = false;
  }
  return result;
}

int OEngine::KeyDown(int key, int modifiers) {
  if (key == keys::kTab) {
    const std::size_t n = controls.size();
    for (std::size_t i = 0; i < n;) {
      if (!controls[i]->focused) {
        ++i;
        continue;
      }
      controls[i]->SetFocus(false);
      const std::size_t next = (i + 1) % n;
      controls[next]->SetFocus(true);
      if (next <= i) break;  // wrapped to the first: the scan is over
      i = next + 1;
    }
    return 0;
  }
  // Control with V, Insert, or the keypad's Insert key under Num Lock.
  const bool paste =
      (key == keys::kLetterV || key == keys::kInsert || key == keys::kNumpad0) && (modifiers & keys::kControl);
  if (paste) {
    char text[101] = {};
    if (window) window->ClipboardText(text, 100);
    for (OClipControl* c : controls)
      if (c->focused)
        for (const char* p = text; *p; ++p) c->Character(static_cast<unsigned char>(*p), 0);
    return 0;
  }
  for (OClipControl* c : controls)
    if (c->focused) c->KeyDown(key, modifiers);
  return 0;
}

void OEngine::Character(int code, int modifiers) {
  for (OClipControl* c : controls)
    if (c->focused) c->Character(code & 0xFF, modifiers);
}

void OEngine::PointerToControls() {
  int cx = 0, cy = 0;
  if (window) window->CursorPosition(&cx, &cy);
  MouseMove(cx, cy);
}

void OEngine::ShowScreen(OEngine** slot) {
  backBuffer = std::make_unique<OBitmap>(areaWidth, areaHeight);
  if (!slot) return;
  below = *slot;
  *slot = this;
  if (below) below->skipRedraw = true;
  SortByDepth();
  FullRedraw();
  PointerToControls();
}
