// The radio group and the level bar: rows of check boxes on a screen.
#include <algorithm>
#include <memory>

#include "setup/controls.h"
#include "setup/engine.h"

namespace {

// Goes from the last box added to the first, then empties the list so that no removed box can be
// found through it.
void RemoveBoxes(OEngine* screen, std::vector<OClipCheckBox*>& boxes) {
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) screen->RemoveControl(*it);
  boxes.clear();
}

// Compares pointers, not contents; -1 for null or for a control that is not in the list.
int IndexOf(const std::vector<OClipCheckBox*>& boxes, const OClipControl* control) {
  auto it = std::find(boxes.begin(), boxes.end(), control);
  return it == boxes.end() || !control ? -1 : static_cast<int>(it - boxes.begin());
}

// A new box from `source`, shown on `screen`, which takes it; one it does
// not take stays in `untaken`.
OClipCheckBox* NewBox(OEngine* screen, const OClip* source, std::vector<std::unique_ptr<OClipCheckBox>>* untaken) {
  auto box = std::make_unique<OClipCheckBox>();
  box->Assign(source);
  OClipCheckBox* shown = box.get();
  if (!screen->TakeControl(box)) untaken->push_back(std::move(box));
  return shown;
}

}  // namespace

ARadioGroup::ARadioGroup(OEngine* s, const std::vector<const OClip*>& sources, int gx, int gy, int gz, int gap)
    : screen(s), x(gx), y(gy), z(gz) {
  int total = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    OClipCheckBox* box = NewBox(screen, sources[i], &untaken);
    total += box->height;
    box->x = gx;
    box->y = gy + total + gap * static_cast<int>(i);
    box->z = gz;
    boxes.push_back(box);
  }
}

ARadioGroup::~ARadioGroup() { RemoveBoxes(screen, boxes); }

void ARadioGroup::Select(int index) {
  if (index < 0 || index >= static_cast<int>(boxes.size())) return;
  // Unchecking all of them first leaves exactly one checked; an index out of range has returned
  // above and keeps the old selection.
  for (OClipCheckBox* box : boxes) box->Uncheck();
  boxes[index]->Check();
  selected = index;
}

bool ARadioGroup::SelectControl(OClipControl* control) {
  const int i = IndexOf(boxes, control);
  if (i < 0) return false;
  Select(i);
  return true;
}

AProgressBar::AProgressBar(OEngine* s, int count, int bx, int by, int bz, int gap, const OClip* source)
    : screen(s), x(bx), y(by), z(bz) {
  int total = 0;
  for (int i = 0; i < count; ++i) {
    OClipCheckBox* box = NewBox(screen, source, &untaken);
    box->z = bz;
    box->y = by;
    box->x = bx + total + gap;
    box->Uncheck();
    total += gap + box->width;
    boxes.push_back(box);
  }
}

AProgressBar::~AProgressBar() { RemoveBoxes(screen, boxes); }

void AProgressBar::SetLevel(int value) {
  if (value < 0 || value > static_cast<int>(boxes.size())) return;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (static_cast<int>(i) <= value)
      boxes[i]->Check();
    else
      boxes[i]->Uncheck();
  }
  level = value;
}

bool AProgressBar::SelectControl(OClipControl* control) {
  const int i = IndexOf(boxes, control);
  if (i < 0) return false;
  SetLevel(i);
  return true;
}
