// OEngine: a screen of the settings program. Owns a display list of clips,
// some of them controls; draws them into a back buffer and copies it to the
// window, fully or by dirty rectangles; routes input to the controls.
#pragma once

#include <vector>

#include "framework/bitmap.h"
#include "framework/clip.h"
#include "framework/window.h"

class OClipControl;

struct tagRECT {
  int left, top, right, bottom;
};

class OEngine {
 public:
  OEngine(OWindow* window, int originX, int originY, int areaWidth, int areaHeight);
  virtual ~OEngine();
  OEngine(const OEngine&) = delete;
  OEngine& operator=(const OEngine&) = delete;

  virtual void AddClip(OClip* clip);
  virtual void AddControl(OClipControl* control);
  virtual void Update(int elapsed);
  virtual OClipControl* MouseMove(int x, int y);
  virtual int RightButtonDown(int x, int y) { return 0; }
  virtual int RightButtonUp(int x, int y) { return 0; }
  virtual OClipControl* LeftButtonDown(int x, int y);
  virtual OClipControl* LeftButtonUp(int x, int y);
  virtual int KeyDown(int key, int modifiers);
  virtual int KeyUp(int key, int modifiers) { return 0; }
  virtual void OnClick(OClipControl* control) {}
  virtual void Character(int code, int modifiers);
  virtual void OnScreenReturned(OEngine* screen, int result) {}
  virtual void OnClipRemoved(OClip* clip) {}
  virtual void OnWaypointReached(OClip* clip, const PointSpeed& point) {}
  virtual void OnPathFinished(OClip* clip, const PointSpeed& point) {}
  virtual void ShowScreen(OEngine** slot);
  virtual OEngine* CloseScreen(int result);

  void RemoveClip(OClip* clip);
  void RemoveControl(OClipControl* control);
  void SortByDepth();
  void FullRedraw();
  void RedrawDirty();
  void RedrawBelow();
  void CollectDirty(OClip* clip);

  OWindow* window;
  std::vector<tagRECT> dirtyRects;
  std::vector<OClip*> clips;
  std::vector<OClipControl*> controls;
  int redrawMode = 1;
  int clearColor = 0;
  int areaWidth, areaHeight;
  int originX, originY;
  bool buttonDown = false;
  OBitmap* backBuffer = nullptr;
  OEngine* below = nullptr;
  bool skipRedraw = false;
  OEngine** currentSlot = nullptr;

 private:
  void Advance(OClip* clip, double k);
  void QueueDirty(tagRECT r);
  void PointerToControls();
};
