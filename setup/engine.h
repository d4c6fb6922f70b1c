// OEngine: a screen of the settings program. Owns a display list of clips,
// some of them controls; draws them into a back buffer and copies it to the
// window, fully or by dirty rectangles; routes input to the controls.
#pragma once

#include <memory>
#include <vector>

#include "framework/bitmap.h"
#include "framework/clip.h"
#include "framework/window.h"

class OClipControl;

class OEngine {
 public:
  OEngine(OWindow* window, int originX, int originY, int areaWidth, int areaHeight);
  virtual ~OEngine();
  OEngine(const OEngine&) = delete;
  OEngine& operator=(const OEngine&) = delete;

  // The screen owns the clips it takes: every clip but an empty one (no
  // frame, no sequence). True when it took `clip`.
  virtual bool AddClip(OClip* clip);
  virtual bool AddControl(OClipControl* control);
  // The same for a clip the caller holds: taken, it moves out of `clip` and
  // comes back as the screen's; an empty one stays in `clip`, and nullptr
  // comes back.
  template <class Clip>
  Clip* TakeClip(std::unique_ptr<Clip>& clip) {
    return AddClip(clip.get()) ? clip.release() : nullptr;
  }
  template <class Control>
  Control* TakeControl(std::unique_ptr<Control>& control) {
    return AddControl(control.get()) ? control.release() : nullptr;
  }
  virtual void Update(int elapsed);
  virtual OClipControl* MouseMove(int x, int y);
  virtual int RightButtonDown(int /*x*/, int /*y*/) { return 0; }
  virtual int RightButtonUp(int /*x*/, int /*y*/) { return 0; }
  virtual OClipControl* LeftButtonDown(int x, int y);
  virtual OClipControl* LeftButtonUp(int x, int y);
  virtual int KeyDown(int key, int modifiers);
  virtual int KeyUp(int /*key*/, int /*modifiers*/) { return 0; }
  virtual void OnClick(OClipControl* /*control*/) {}
  virtual void Character(int code, int modifiers);
  virtual void ShowScreen(OEngine** slot);

  void RemoveClip(OClip* clip);
  void RemoveControl(OClipControl* control);
  void SortByDepth();
  void FullRedraw();
  void RedrawDirty();
  void RedrawBelow();
  void CollectDirty(OClip* clip);

  OWindow* window;
  std::vector<ORect> dirtyRects;
  std::vector<OClip*> clips;
  std::vector<OClipControl*> controls;
  // How Update redraws: every clip on every tick, or the dirty rectangles.
  static constexpr int kFullRedraw = 1;
  static constexpr int kDirtyRedraw = 3;
  int redrawMode = kFullRedraw;
  int clearColor = 0;
  int areaWidth, areaHeight;
  int originX, originY;
  bool buttonDown = false;
  std::unique_ptr<OBitmap> backBuffer;
  OEngine* below = nullptr;
  bool skipRedraw = false;

 private:
  void Advance(OClip* clip, double k);
  void QueueDirty(ORect r);
  void PointerToControls();
};
