// A display with no server: windows are framebuffers in memory, events are
// injected by the test, and the clock only moves when the test moves it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/event_queue.h"
#include "platform/host_display.h"

namespace platform {

class HeadlessDisplay : public HostDisplay {
 public:
  HeadlessDisplay(int screenWidth, int screenHeight);

  const char* Name() const override { return "headless"; }
  WindowId CreateWindow(const WindowDesc& desc) override;
  WindowId AttachWindow(WindowId existing) override;
  WindowId RootWindowId() override { return 0; }
  void DestroyWindow(WindowId window) override;
  void ShowWindow(WindowId window) override;
  void MoveWindow(WindowId window, int x, int y, int width, int height) override;
  void SetFullScreen(WindowId window) override;
  void CoverMonitor(WindowId window, const Monitor& monitor) override;
  std::vector<Monitor> Monitors() override;
  bool WindowArea(WindowId window, Rect* area) override;
  void ClientSize(WindowId window, int* width, int* height) override;
  void PresentRects(WindowId window, const PixelView& source, const Rect* rects, int count, int targetX,
                    int targetY) override;

  void SetTimer(WindowId window, int periodMs) override;
  bool PeekEvent(Event* event) override;
  void WaitEvent() override;
  void PostQuit(int code) override;
  void QuitOnTerminateSignal() override {}
  void WakeOnChildEnd() override { wakeOnChildEnd_ = true; }

  void ShowCursor(WindowId window, bool show) override;
  bool PointerInWindow(WindowId window, int* x, int* y) override;
  void ScreenSize(int* width, int* height) override;
  void DesktopSize(int* width, int* height) override { ScreenSize(width, height); }  // one monitor
  int ModifierState() override { return modifiers_; }
  bool ClipboardText(std::string* text) override;
  void MessageBox(const std::string& text, const std::string& caption) override;
  std::uint32_t Milliseconds() override { return now_; }

  bool FindTopLevelWindow(const std::string& className, const std::string& title) override;
  bool FindTopLevelWindowWithRole(const std::string& className, const std::string& role) override;
  WindowId FindProcessWindow(int) override { return 0; }
  bool AdoptWindow(WindowId, WindowId) override { return false; }
  void RaiseWindow(WindowId) override {}
  bool GrabInput(WindowId) override { return false; }
  bool AnyInputDown() override { return false; }
  bool PointerOnScreen(int* x, int* y) override {
    *x = cursorX_;
    *y = cursorY_;
    return true;
  }
  void WaitEventFor(int ms) override { now_ += static_cast<std::uint32_t>(ms); }
  void SetScreenSaverRunning(bool) override {}
  std::uint64_t KeyboardFocus() override { return 0; }
  void RestoreKeyboardFocus(std::uint64_t) override {}

  // Test controls.
  // The monitors from now on (the primary first; empty: the screen alone),
  // the screen the primary; `announce` posts MonitorsChanged.
  void SetMonitors(const std::vector<Monitor>& monitors, bool announce);
  // The id of the monitor the window covers (0 for none), and where the
  // window is.
  std::uint64_t CoveredMonitor(WindowId window) const;
  Rect WindowRect(WindowId window) const;
  void Inject(const Event& event) { queue_.Push(event); }
  // Delivers `event` once the clock reaches `atMs` (WaitEvent jumps to it).
  void InjectAt(std::uint32_t atMs, const Event& event);
  // Lets time pass while the program works: every PeekEvent moves the clock.
  void SetClockStepPerPeek(std::uint32_t ms) { stepPerPeek_ = ms; }
  void SetModifiers(int bits) { modifiers_ = bits; }
  void SetCursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
  }
  void SetClipboard(const std::string& text) {
    clipboard_ = text;
    hasClipboard_ = true;
  }
  // Pixels of a window as 0xRRGGBB, row by row from the top; the count of
  // Present calls tells a test whether anything reached the window.
  std::uint32_t Pixel(WindowId window, int x, int y) const;
  int PresentCount(WindowId window) const;
  // All pixels of a window, `width` to a row (nullptr for no window).
  const std::uint32_t* Framebuffer(WindowId window) const;
  // How many pixels the presents have copied to the window so far.
  std::uint64_t PresentedPixels(WindowId window) const;
  bool CursorVisible(WindowId window) const;
  bool Exists(WindowId window) const { return windows_.count(window) != 0; }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  struct Window {
    WindowDesc desc;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    int presents = 0;
    std::uint64_t presentedPixels = 0;
    bool cursorVisible = true;
    std::uint64_t monitor = 0;
    WindowTimer timer;
  };
  Window* Find(WindowId window);
  void Resize(Window& w, int width, int height);

  int screenWidth_, screenHeight_;
  std::uint32_t now_ = 1000;
  std::uint32_t stepPerPeek_ = 0;
  int modifiers_ = 0;
  bool wakeOnChildEnd_ = false;  // WaitEvent with nothing to come waits on a child
  int cursorX_ = 0, cursorY_ = 0;
  std::string clipboard_;
  bool hasClipboard_ = false;
  EventQueue queue_;
  std::multimap<std::uint32_t, Event> scheduled_;
  std::map<WindowId, Window> windows_;
  std::vector<Monitor> monitors_;
  std::vector<std::string> messages_;
  WindowId nextId_ = 1;
};

}  // namespace platform
