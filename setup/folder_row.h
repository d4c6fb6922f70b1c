// The photo folder row of the settings screen: a text field showing the
// folder the renderer draws photos from, a Browse button that opens the
// system's folder chooser (only where the system has one), and a line that
// says when the folder does not exist.
#pragma once

#include <memory>
#include <string>

#include "platform/folder_chooser.h"
#include "setup/clip_edit.h"
#include "setup/engine.h"
// Where the row sits: kFolderFieldX and the rest.
#include "setup/window_layout.h"

class AFolderRow {
 public:
  // Takes the loaded skins (the field's and the button's) and places them
  // on `screen`, which then owns them. `chooser` may be empty: no button.
  AFolderRow(OEngine* screen, std::unique_ptr<OClipEdit> field, std::unique_ptr<OClipButton> browse,
             std::unique_ptr<platform::FolderChooser> chooser);

  void SetFolder(const std::string& folder);
  const std::string& Folder() const { return field->editText; }
  // Opens the chooser when `control` is the Browse button; true when it was.
  bool OnClick(OClipControl* control);
  // On ticks, before the screen's update: takes the chooser's answer and
  // keeps the status line true.
  void TakeAnswer();
  // On ticks, after the screen's update: the screen repaints a changed
  // control by its first frame only, so the field's text and caret, layers
  // above it, are repainted here by a full redraw when they changed.
  void RepaintIfChanged();

  OClipEdit* field;
  OClipButton* browseButton;  // nullptr without a chooser
  OClip* status;

 private:
  // An empty field skin, which the screen does not take, stays the row's.
  std::unique_ptr<OClipEdit> untakenField_;

  void ShowStatus();
  // The folder as the renderer takes it: variables and "~/" expanded.
  std::string ExpandedFolder() const;
  OEngine* screen_;
  std::unique_ptr<platform::FolderChooser> chooser_;
  std::string statusFor_;
  // What the field showed when last painted whole.
  struct Look {
    std::string text;
    int caret, scroll, caretColor, sequence;
    bool caretShown;
    bool operator==(const Look& o) const {
      return text == o.text && caret == o.caret && scroll == o.scroll && caretColor == o.caretColor &&
             sequence == o.sequence && caretShown == o.caretShown;
    }
  };
  Look FieldLook() const;
  Look painted_;
};
