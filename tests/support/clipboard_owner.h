// Another program's clipboard, for paste tests on a real X server.
#pragma once

#include <string>

// Starts a child process that owns the CLIPBOARD selection of $DISPLAY and
// offers `text` only as Latin-1 STRING, turning every other request down.
// Returns its process id once it owns the selection, or -1.
int StartLatin1ClipboardOwner(const std::string& text);
