// OClip: a small animation loaded from a clip file: frames (bitmaps with a
// placement offset, colour key and frame command), or one sub-clip per
// sequence when the file has several.
#pragma once

#include <deque>
#include <vector>

#include "framework/bitmap.h"

// A point a clip moves to, and how fast (distance per time unit). `extra`
// is only carried to the motion notifications.
struct PointSpeed {
  double x = 0, y = 0;
  double extra = 0;
  double speed = 0;
};

// A rectangle as x, y, width, height.
struct OBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const OBox& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const OBox& o) const { return !(*this == o); }
};

class OClip {
 public:
  OClip();
  explicit OClip(const OClip* source);
  OClip(const OClip&) = delete;
  OClip& operator=(const OClip&) = delete;

  virtual ~OClip();
  virtual bool Load(const char* path);
  virtual void Assign(const OClip* source);
  virtual void OnWaypoint(const PointSpeed& /*point*/) {}
  virtual void OnPathEnd(const PointSpeed& /*point*/) {}
  virtual void OnNotify(int /*argument1*/, int /*argument2*/) {}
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

  // Kept for the settings program's screen engine.
  double velocityX = 0, velocityY = 0, velocityZ = 0;
  bool moving = true;
  std::deque<PointSpeed> waypoints;
  OBox drawnRect, newRect;
  bool drawnVisible = false;
  int drawnFrameId = 0;
  // currentSubClip * 1000 + the sub-clip's frame, or currentFrame.
  int FrameId() const;

 private:
  void Reset();
  OClip* Owner() { return parent ? parent : this; }
};
