// The system's dialog for choosing a folder, asked from a window's ticks.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

class FolderChooser {
 public:
  enum class State {
    Closed,     // nothing asked, or the answer has been taken
    Open,       // the dialog is up
    Chosen,     // the user chose a folder (told once)
    Cancelled,  // the dialog went away without a choice (told once)
  };
  virtual ~FolderChooser() = default;
  // Shows the dialog over `owner`, starting at `start` when that is a
  // folder; false when it cannot be shown. A dialog already open stays the
  // only one.
  virtual bool Open(WindowId owner, const std::string& start) = 0;
  // Looks for the answer without waiting; with Chosen, `folder` holds the
  // folder as the system names it.
  virtual State Poll(std::string* folder) = 0;
};

// The chooser this system offers; nullptr when it has none (on Linux:
// neither zenity nor kdialog on PATH).
std::unique_ptr<FolderChooser> CreateFolderChooser();

}  // namespace platform
