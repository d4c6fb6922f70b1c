#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ppm.h"

// The whole screen of an X display read back with XGetImage.
bool ReadScreen(const std::string& displayName, PpmImage* image);
// One pixel of that screen; 0xFFFFFFFF (no colour) when it cannot be read.
std::uint32_t ScreenPixel(const std::string& displayName, int x, int y);
// Destroys every top-level window of that class (as another program may);
// returns how many there were.
int DestroyWindowsOfClass(const std::string& displayName, const std::string& className);
// The keyboard focus of the display, and setting it. kPointerRoot is the
// focus that follows the pointer (X's PointerRoot).
constexpr unsigned long kPointerRoot = 1;
unsigned long KeyboardFocusOf(const std::string& displayName);
void SetKeyboardFocusOf(const std::string& displayName, unsigned long window);
// Whether the server has the pointer at (x, y): a round trip, so input sent
// before by another client (xdotool, which waits for its requests before it
// ends) has been processed when this says so.
bool PointerIsAt(const std::string& displayName, int x, int y);
// Monitors declared on a display (RandR), as on a desk with several; the
// one at index `primary` is the primary monitor. The server forgets them
// when this connection closes, so they last as long as the object.
struct DeclaredMonitor {
  int x, y, width, height;
};
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's name for a Display
class DeclaredMonitors {
 public:
  DeclaredMonitors(const std::string& displayName, const std::vector<DeclaredMonitor>& monitors, int primary);
  ~DeclaredMonitors();
  DeclaredMonitors(const DeclaredMonitors&) = delete;
  DeclaredMonitors& operator=(const DeclaredMonitors&) = delete;
  bool Declared() const { return declared_; }  // false when the server cannot

 private:
  _XDisplay* display_ = nullptr;
  bool declared_ = false;
};

// A small window that Raise() puts on top of every other one; Covered()
// then tells when another client has since raised or mapped a window above
// it: a program that raises its window in each pass of its loop shows so
// that it has made a pass.
class StackMarker {
 public:
  StackMarker(const std::string& displayName, int x, int y);
  ~StackMarker();
  StackMarker(const StackMarker&) = delete;
  StackMarker& operator=(const StackMarker&) = delete;
  bool Raise();  // true once the server has done it
  bool Covered();

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
};
