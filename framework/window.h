// OWindow: the one-window application shell. Every window event becomes a
// call of a virtual operation; a periodic timer drives OnTick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "platform/platform.h"

class OWindowGroup;

class OWindow {
 public:
  OWindow();
  virtual ~OWindow();
  OWindow(const OWindow&) = delete;
  OWindow& operator=(const OWindow&) = delete;

  virtual bool OnInit() { return false; }
  virtual void OnDestroy() {}
  virtual void OnTick(int /*elapsed*/) {}
  virtual void OnPaint() {}
  // The pointer's place in the client area.
  virtual void OnMouseMove(int /*px*/, int /*py*/) {}
  virtual void OnLeftButtonDown(int /*px*/, int /*py*/) {}
  virtual void OnRightButtonDown(int /*px*/, int /*py*/) {}
  virtual void OnLeftButtonUp(int /*px*/, int /*py*/) {}
  virtual void OnRightButtonUp(int /*px*/, int /*py*/) {}
  virtual void OnKeyDown(int /*key*/, int /*modifiers*/) {}
  virtual void OnKeyUp(int /*key*/, int /*modifiers*/) {}
  virtual void OnChar(signed char /*ch*/, int /*modifiers*/) {}
  virtual void OnSize() {}

  // The last argument, the system's show command, has no use here: Show
  // shows the window.
  bool Create(const char* title, const char* className, int width, int height, int showCommand);
  int Run();
  void Show();
  OWindow* SetTickInterval(int milliseconds);
  int TickInterval() const { return tickInterval; }
  void MoveTo(int x, int y, int width, int height);
  void Close();
  void CursorPosition(int* x, int* y);
  void ScreenSize(int* width, int* height);
  void DrawBitmap(const OBitmap* bitmap, int x, int y, const ORect* rect = nullptr);
  // Copies `count` rectangles of the bitmap, each to its place with the
  // bitmap at (x, y): what changed since the last copy, in one go.
  void DrawBitmapRects(const OBitmap* bitmap, int x, int y, const ORect* rects, int count);
  // The same for pixels held elsewhere than in a bitmap.
  void DrawPixelsRects(const platform::PixelView& pixels, int x, int y, const ORect* rects, int count);
  void ClipboardText(char* buffer, int count);
  int ModifierState();
  // A small modal box with the text and an OK button.
  void ShowMessage(const std::string& text, const std::string& caption);

  // Removes and dispatches one pending event, if any. Returns true when that
  // event was the quit, whose exit code goes to `quitCode`.
  bool DispatchOnePending(bool* dispatched, int* quitCode);
  void PostQuit(int code) { display->PostQuit(code); }
  // Draws into a window another program owns instead of creating one.
  void UseExistingWindow(platform::WindowId existing) { attachTo = existing; }
  bool Embedded() const { return attachTo != 0; }
  // Windows of one group share one event loop: DispatchOnePending then hands
  // each event to the window it names (see window_group.h).
  void JoinGroup(OWindowGroup* joined) { group = joined; }

  int width = 0, height = 0;
  int x = 0, y = 0;
  char title[1024] = {};
  int backgroundColor = 0xFFFFFF;
  bool noCaption = false;
  bool fixedFrame = false;
  // Made as a child of that window (0: a top-level window); a child that
  // takes no input leaves keys and buttons to its parent.
  platform::WindowId parent = 0;
  bool takesInput = true;
  platform::WindowId window = 0;
  int tickInterval = 100;
  std::uint32_t lastTickTime = 0;

 protected:
  platform::Display* display;

 private:
  friend class OWindowGroup;
  // Handles one event the way the window procedure does; false for the quit.
  void Dispatch(const platform::Event& event);
  platform::WindowId attachTo = 0;
  OWindowGroup* group = nullptr;
  std::vector<platform::Rect> presentRects;  // DrawPixelsRects' rectangles for the display
};
