// The folder chooser on Windows: the shell's folder dialog, modal over our
// window. It runs its own message loop until the user answers, so the answer
// is there as soon as Open returns.
#include "platform/folder_chooser.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include "platform/user_folders.h"

namespace platform {
namespace {

// Selects the start folder once the dialog is up.
int CALLBACK OnDialogEvent(HWND dialog, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED && start) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, start);
  return 0;
}

class ShellFolderChooser : public FolderChooser {
 public:
  bool Open(WindowId owner, const std::string& start) override {
    if (state_ != State::Closed) return true;
    // The dialog with an edit box and a "new folder" button needs COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    BROWSEINFOA info = {};
    info.hwndOwner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner));
    info.lpszTitle = "Photo folder: the screen saver draws the photos in it and its subfolders.";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = OnDialogEvent;
    info.lParam = !start.empty() && IsFolder(start) ? reinterpret_cast<LPARAM>(start.c_str()) : 0;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    state_ = State::Cancelled;
    if (chosen) {
      char path[MAX_PATH] = {};
      if (SHGetPathFromIDListA(chosen, path) && path[0]) {
        folder_ = path;
        state_ = State::Chosen;
      }
      CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    // Where the dialog was, our window is painted again whole.
    if (info.hwndOwner) RedrawWindow(info.hwndOwner, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return true;
  }

  State Poll(std::string* folder) override {
    const State told = state_;
    if (told == State::Chosen) *folder = folder_;
    state_ = State::Closed;
    return told;
  }

 private:
  State state_ = State::Closed;
  std::string folder_;
};

}  // namespace

std::unique_ptr<FolderChooser> CreateFolderChooser() { return std::make_unique<ShellFolderChooser>(); }

}  // namespace platform
