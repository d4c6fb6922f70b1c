/*
 * Puts a folder field, an optional browse button and a status line on a screen and keeps them in
 * step. A folder arrives through SetFolder, by typing, or from the chooser that OnClick opens and
 * TakeAnswer polls. The field's text is the folder itself; statusFor_ and painted_ only remember
 * what was last checked and last drawn, so that ticks without a change cost little.
 */
#include "setup/folder_row.h"

#include <cstring>
#include <memory>

#include "framework/data_folders.h"
#include "platform/files.h"
#include "platform/user_folders.h"
#include "setup/text_note.h"

namespace {

// The skin's colours: graphite text on the field's light paper.
constexpr int kFieldText = 0x3A3633;
constexpr int kFieldPaper = 0xF1E8DB;
constexpr int kPaper = 0xE4D5C2;
constexpr int kWarning = 0x9A3A1A;

// The field's text area inside its frame.
constexpr int kFieldMarginX = 5, kFieldMarginY = 3;

}  // namespace

// The raw pointer is taken before ownership moves, so field stays valid whether the screen or
// untakenField_ ends up owning the clip.
AFolderRow::AFolderRow(OEngine* screen, std::unique_ptr<OClipEdit> f, std::unique_ptr<OClipButton> browse,
                       std::unique_ptr<platform::FolderChooser> chooser)
    : field(f.get()), browseButton(nullptr), screen_(screen), chooser_(std::move(chooser)) {
  field->x = kFolderFieldX;
  field->y = kFolderFieldY;
  field->z = 0;
  field->marginX = kFieldMarginX;
  field->marginY = kFieldMarginY;
  field->textAreaWidth = field->width - kFieldMarginX;
  field->textAreaHeight = field->height - 1;
  // Long enough for any path the systems allow.
  field->maxLength = 4095;
  field->editStyle.textColor = kFieldText;
  field->editStyle.backColor = kFieldPaper;
  field->editStyle.styleFlags = 0;
  field->editStyle.pointSize = 9;
  std::strcpy(field->editStyle.faceName, "Arial");
  field->textLayer.fillColor = kFieldPaper;
  field->SelectFrame(0, 0);
  if (!screen->TakeControl(f)) untakenField_ = std::move(f);
  if (chooser_) {
    browse->x = kBrowseX;
    browse->y = kBrowseY;
    browse->z = 0;
    browse->SelectFrame(0, 0);
    browseButton = screen->TakeControl(browse);
  }
  auto line = std::make_unique<OClip>();
  // The screen refuses a clip without a frame, and status would then be null; one pixel is enough
  // to be taken.
  line->AddFrame(new OBitmap(1, 1));  // NOLINT(cppcoreguidelines-owning-memory): the clip owns its frames
  line->x = kFolderFieldX;
  line->y = kFolderStatusY;
  line->z = 0;
  status = screen->TakeClip(line);
  SetFolder(std::string());
}

void AFolderRow::SetFolder(const std::string& folder) {
  field->editText = folder;
  // The old caret and scroll could lie past the end of a shorter text.
  field->caret = 0;
  field->scroll = 0;
  field->RenderText();
  if (field->focused) field->PlaceCaret();
  ShowStatus();
}

bool AFolderRow::OnClick(OClipControl* control) {
  // Without a chooser browseButton is null, and a null control would match it and reach the null
  // chooser_.
  if (!browseButton || control != browseButton) return false;
  const std::string start = ExpandedFolder();
  if (!chooser_->Open(screen_->window ? screen_->window->window : 0, start)) {
    SetNoteText(status, {"The folder chooser could not be opened."}, ANoteLook{kWarning, kPaper, 8, false});
    statusFor_.clear();
  }
  return true;
}

void AFolderRow::TakeAnswer() {
  std::string chosen;
  if (chooser_ && chooser_->Poll(&chosen) == platform::FolderChooser::State::Chosen) SetFolder(chosen);
  // SetFolder has already updated statusFor_, so after a chosen folder this finds no difference;
  // it catches text typed into the field.
  if (Folder() != statusFor_) ShowStatus();
}

void AFolderRow::RepaintIfChanged() {
  const Look now = FieldLook();
  if (now == painted_) return;
  painted_ = now;
  screen_->FullRedraw();
}

AFolderRow::Look AFolderRow::FieldLook() const {
  return Look{field->editText,       field->caret,     field->scroll, field->caretLayer.fillColor,
              field->currentSubClip, field->caretShown};
}

std::string AFolderRow::ExpandedFolder() const {
  // Variables go first, so a value that starts with "~/" still gets its home folder.
  return ExpandHomeFolder(platform::ExpandSystemVariables(Folder()), platform::HomeFolder());
}

void AFolderRow::ShowStatus() {
  statusFor_ = Folder();
  // An empty field is no error and gives no warning.
  const bool missing = !Folder().empty() && !platform::IsFolder(ExpandedFolder());
  if (missing) {
    SetNoteText(status, {"There is no such folder."}, ANoteLook{kWarning, kPaper, 8, false});
  } else {
    SetNoteText(status, {}, ANoteLook{kWarning, kPaper, 8, false});
  }
}
