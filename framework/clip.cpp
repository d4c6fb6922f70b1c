/*
 * Holds a clip as either frames of its own or sub-clips, one per sequence, and plays it over time.
 * Adding one kind to a clip that holds the other empties and resets it first. Animate adds up
 * elapsed time and, once a frame's period is over, runs that frame's command, which usually leads
 * to SelectFrame. A sub-clip copies its shown bitmap and stopped flag up to its parent, so the top
 * clip reflects whichever sequence is playing.
 */
#include "framework/clip.h"

#include <cstring>
#include <string>

#include "framework/clip_reader.h"

OClip::OClip() { shownFrames.push_back(nullptr); }

// A virtual call made during construction reaches OClip::Assign, not a derived override. A null
// source leaves the clip empty.
OClip::OClip(const OClip* source) : OClip() { Assign(source); }

OClip::~OClip() { Clear(); }

void OClip::Clear() {
  // A clip owns its frames and sub-clips.
  // NOLINTBEGIN(cppcoreguidelines-owning-memory)
  for (auto it = subClips.rbegin(); it != subClips.rend(); ++it) delete *it;
  subClips.clear();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) delete *it;
  // NOLINTEND(cppcoreguidelines-owning-memory)
  frames.clear();
  // These pointers are borrowed from frames just deleted. Counts and positions stay stale until
  // Reset, so callers that reuse the clip run both.
  shownFrames.clear();
}

// Keeps `parent`, so a sub-clip that is reset stays attached.
void OClip::Reset() {
  width = height = 0;
  x = y = z = 0;
  currentFrame = frameCount = 0;
  currentSubClip = subClipCount = 0;
  visible = true;
  stopped = false;
  shownFrames.assign(1, nullptr);
  lifetime = -1;
  framePeriod = 100;
  frameTimer = 0;
  velocityX = velocityY = velocityZ = 0;
  moving = true;
  waypoints.clear();
  drawnRect = newRect = OBox{};
  drawnVisible = false;
  drawnFrameId = 0;
}

OClip* OClip::AddSubClip() {
  if (!frames.empty()) {
    Clear();
    Reset();
  }
  OClip* child = new OClip;  // NOLINT(cppcoreguidelines-owning-memory): a clip owns its sub-clips
  child->parent = this;
  subClips.push_back(child);
  subClipCount = static_cast<int>(subClips.size());
  return child;
}

static void SetShown(std::vector<OBitmap*>& shown, OBitmap* bitmap) {
  // Clear leaves the list empty, so slot 0 may have to be made again.
  if (shown.empty()) shown.push_back(nullptr);
  shown[0] = bitmap;
}

// Takes ownership of the bitmap. The clip and its parent grow to the largest frame added: 10x40
// and then 30x20 give 30x40.
void OClip::AddFrame(OBitmap* bitmap) {
  if (!subClips.empty()) {
    Clear();
    Reset();
  }
  if (!bitmap) return;
  if (width < bitmap->Width()) width = bitmap->Width();
  if (height < bitmap->Height()) height = bitmap->Height();
  frames.push_back(bitmap);
  frameCount = static_cast<int>(frames.size());
  SetShown(shownFrames, frames[0]);
  if (parent) {
    if (parent->width < bitmap->Width()) parent->width = bitmap->Width();
    if (parent->height < bitmap->Height()) parent->height = bitmap->Height();
    SetShown(parent->shownFrames, shownFrames[0]);
  }
}

void OClip::SetFrameCommand(int command, int argument1, int argument2, int frame, int sequence) {
  if (!frames.empty()) {
    // Any index out of range means the last frame, so -1 addresses the one just added.
    if (frame < 0 || frame >= frameCount) frame = frameCount - 1;
    OBitmap* f = frames[frame];
    f->command = command;
    f->commandArg1 = argument1;
    f->commandArg2 = argument2;
  } else if (!subClips.empty()) {
    subClipCount = static_cast<int>(subClips.size());
    if (sequence < 0 || sequence >= subClipCount) sequence = 0;
    subClips[sequence]->SetFrameCommand(command, argument1, argument2, frame, sequence);
  }
}

void OClip::SelectFrame(int frame, int sequence) {
  if (!frames.empty()) {
    frameTimer = 0;
    // Wrapping to 0 is what makes playback loop: with 4 frames, Animate asks for 3 + 1 = 4 and
    // gets frame 0.
    if (frame < 0 || frame >= frameCount) frame = 0;
    currentFrame = frame;
    // The hook runs before the shown bitmap changes, so a handler sees the new currentFrame but
    // the old shownFrames.
    OnFrameChanged();
    SetShown(shownFrames, frames[frame]);
    if (parent) {
      SetShown(parent->shownFrames, frames[frame]);
      parent->OnFrameChanged();
    }
  } else if (!subClips.empty()) {
    subClipCount = static_cast<int>(subClips.size());
    // A sequence of -1 keeps the current sub-clip; other values out of range pick the first.
    if (sequence != -1) currentSubClip = (sequence >= 0 && sequence < subClipCount) ? sequence : 0;
    OClip* sub = subClips[currentSubClip];
    frameCount = sub->frameCount;
    sub->SelectFrame(frame, -1);
    currentFrame = sub->currentFrame;
    // The sub-clip's own call has already run this hook, but before currentFrame was updated here.
    OnFrameChanged();
  }
}

// Copies size, frames with their commands, and sub-clips; position, timing and playback state
// return to defaults. A null source, or one holding both frames and sub-clips, changes nothing.
void OClip::Assign(const OClip* source) {
  if (!source || (!source->frames.empty() && !source->subClips.empty())) return;
  Clear();
  Reset();
  width = source->width;
  height = source->height;
  for (const OBitmap* f : source->frames) {
    OBitmap* copy = f->SharedCopy();
    copy->command = f->command;
    copy->commandArg1 = f->commandArg1;
    copy->commandArg2 = f->commandArg2;
    frames.push_back(copy);
  }
  frameCount = static_cast<int>(frames.size());
  if (!frames.empty()) SetShown(shownFrames, frames[0]);
  for (const OClip* s : source->subClips) {
    OClip* copy = new OClip(s);  // NOLINT(cppcoreguidelines-owning-memory): a clip owns its sub-clips
    copy->parent = this;
    subClips.push_back(copy);
  }
  subClipCount = static_cast<int>(subClips.size());
  if (frames.empty() && !subClips.empty()) {
    frameCount = subClips[0]->frameCount;
    if (frameCount != 0) SetShown(shownFrames, subClips[0]->frames[0]);
  }
}

// Asks the sub-clip itself, because the parent's currentFrame does not follow when a sub-clip
// advances on its own. Sub-clip 2 at frame 7 gives 2007.
int OClip::FrameId() const {
  if (!subClips.empty() && currentSubClip >= 0 && currentSubClip < static_cast<int>(subClips.size()))
    return currentSubClip * 1000 + subClips[currentSubClip]->currentFrame;
  return currentFrame;
}

OBitmap* OClip::FirstImage() const {
  if (!frames.empty()) return frames[0];
  if (!subClips.empty()) return subClips[0]->FirstImage();
  return nullptr;
}

void OClip::Animate(int elapsed) {
  if (lifetime > 0) {
    lifetime -= elapsed;
    // Stops at 0 because -1 is the default that is not counted down: 1 left minus 2 elapsed would
    // otherwise land on it.
    if (lifetime < 0) lifetime = 0;
  }
  if (frames.empty()) {
    if (!subClips.empty() && currentSubClip >= 0 && currentSubClip < static_cast<int>(subClips.size()))
      subClips[currentSubClip]->Animate(elapsed);
    return;
  }
  frameTimer += elapsed;
  // At most one command runs per call and surplus time is dropped: with a period of 100, two steps
  // of 60 reach 120, act, and restart from 0.
  if (frameTimer < framePeriod) return;
  // The flag is read from the parent here and written back below, so a stop carries over between
  // sequences.
  if (parent) stopped = parent->stopped;
  const OBitmap* f = frames[currentFrame];
  const int a1 = f->commandArg1, a2 = f->commandArg2;
  switch (f->command) {
    // Notifies and then advances like command 0. It repeats every period while the clip stays on
    // this frame, even when stopped.
    case 5: Owner()->OnNotify(a1, a2); [[fallthrough]];
    case 0:
      if (!stopped && frameCount > 1) SelectFrame(currentFrame + 1, -1);
      break;
    case 1: stopped = true; break;
    case 2:
      Owner()->lifetime = 0;
      Owner()->OnExpire();
      break;
    case 3:
      if (!stopped) {
        // Argument 2 names the sequence to jump to; -1 stays within this clip.
        if (parent && a2 != -1)
          parent->SelectFrame(a1, a2);
        else
          SelectFrame(a1, -1);
      }
      break;
    case 4:
      // Unlike command 3, this jumps even when stopped, and 1000 is the value that stays within
      // this clip.
      if (parent && a2 != 1000)
        parent->SelectFrame(a1, a2);
      else
        SelectFrame(a1, -1);
      stopped = true;
      break;
    default: break;
  }
  if (parent) parent->stopped = stopped;
  frameTimer = 0;
}

bool OClip::Load(const char* path) {
  // ReadClipFile appends to the clip, so it must start empty. After a failure the clip may keep
  // frames attached before the fault.
  Clear();
  Reset();
  return ReadClipFile(path, this);
}
