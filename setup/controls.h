// Skinned controls: clips whose sequences are their looks.
#pragma once

#include <memory>
#include <vector>

#include "framework/clip.h"

class OEngine;

class OClipControl : public OClip {
 public:
  virtual bool TrackPointer(int /*px*/, int /*py*/, bool /*held*/) { return false; }
  virtual bool PressAt(int /*px*/, int /*py*/) { return false; }
  virtual bool ReleaseAt(int /*px*/, int /*py*/) { return false; }
  virtual int KeyDown(int /*key*/, int /*modifiers*/) { return 0; }
  virtual void Character(int /*code*/, int /*modifiers*/) {}
  virtual void SetFocus(bool /*on*/) {}

  // The box from (x, y) to (x + width, y + height), edges included; with
  // `exactHit`, only opaque pixels of the current frame.
  bool HitTest(int px, int py) const;
  // The box alone.
  bool InBox(int px, int py) const { return px >= x && py >= y && px <= x + width && py <= y + height; }
  // Shows frame 0 of sequence `sequence` unless it is the current one.
  void ShowLook(int sequence);

  bool pressed = false;
  bool focused = false;
  bool exactHit = false;
};

class OClipButton : public OClipControl {
 public:
  bool TrackPointer(int px, int py, bool held) override;
  bool PressAt(int px, int py) override;
  bool ReleaseAt(int px, int py) override { return TrackPointer(px, py, false); }
  void SetFocus(bool on) override;

  bool highlighted = false;
};

class OClipCheckBox : public OClipControl {
 public:
  bool TrackPointer(int x, int y, bool held) override;
  bool PressAt(int x, int y) override;
  bool ReleaseAt(int x, int y) override;
  int KeyDown(int key, int modifiers) override;
  void Check();
  void Uncheck();

  bool checked = false;

 private:
  bool FullLooks() const { return subClipCount >= 6; }
  int PressedLook() const { return FullLooks() ? (checked ? 3 : 2) : (checked ? 1 : 0); }
};

// Exactly one box of the group is checked.
class ARadioGroup {
 public:
  ARadioGroup(OEngine* screen, const std::vector<const OClip*>& sources, int x, int y, int z, int gap);
  virtual bool SelectControl(OClipControl* control);
  virtual ~ARadioGroup();
  void Select(int index);

  OEngine* screen;
  // The boxes in order, owned by the screen that shows them; those it did
  // not take (an empty skin) by `untaken`.
  std::vector<OClipCheckBox*> boxes;
  std::vector<std::unique_ptr<OClipCheckBox>> untaken;
  int selected = 0;
  int x, y, z;
};

// A row of boxes lit up to a level, used as a slider.
class AProgressBar {
 public:
  AProgressBar(OEngine* screen, int count, int x, int y, int z, int gap, const OClip* source);
  virtual bool SelectControl(OClipControl* control);
  virtual ~AProgressBar();
  void SetLevel(int value);

  OEngine* screen;
  // The boxes in order, owned by the screen that shows them; those it did
  // not take (an empty skin) by `untaken`.
  std::vector<OClipCheckBox*> boxes;
  std::vector<std::unique_ptr<OClipCheckBox>> untaken;
  int level = 0;
  int x, y, z;
};
