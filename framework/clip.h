// OClip: a small animation loaded from a clip file: frames (bitmaps with a
// placement offset, colour key and frame command), or one sub-clip per
// sequence when the file has several.
#pragma once

#include <vector>

#include "framework/bitmap.h"

class OClip {
 public:
  OClip();
  explicit OClip(const OClip* source);
  OClip(const OClip&) = delete;
  OClip& operator=(const OClip&) = delete;

  virtual ~OClip();
  virtual bool Load(const char* path);
  virtual void Assign(const OClip* source);
  virtual void OnWaypoint() {}
  virtual void OnPathEnd() {}
  virtual void OnNotify(int argument1, int argument2) {}
  virtual void OnExpire() {}
  virtual void Animate(int elapsed);
  virtual void OnFrameChanged() {}

  void Clear();
  OClip* AddSubClip();
  void AddFrame(OBitmap* bitmap);
  void SetFrameCommand(int command, int argument1, int argument2, int frame, int sequence);
  void SelectFrame(int frame, int sequence);
  // The first frame, or the first sub-clip's first frame; nullptr when empty.
  OBitmap* FirstImage() const;

  int width = 0, height = 0;
  double x = 0, y = 0, z = 0;
  int currentFrame = 0;
  int frameCount = 0;
  int currentSubClip = 0, subClipCount = 0;
  bool visible = true;
  bool stopped = false;
  std::vector<OBitmap*> frames;
  std::vector<OClip*> subClips;
  OClip* parent = nullptr;
  std::vector<OBitmap*> shownFrames;
  int lifetime = -1;
  int framePeriod = 100;
  int frameTimer = 0;

 private:
  void Reset();
  OClip* Owner() { return parent ? parent : this; }
};
