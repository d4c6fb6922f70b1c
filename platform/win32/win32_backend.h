// The Win32 backend's shared state: the display object and the helpers its
// files have in common. Each win32_*.cpp file implements one job of it.
#pragma once

#include "platform/host_display.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// The interface's member names are also Win32 macros.
#undef CreateWindow
#undef MessageBox

namespace platform {

inline HWND ToHwnd(WindowId id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
inline WindowId ToId(HWND window) { return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window)); }
inline COLORREF ToColorRef(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

class Win32Display : public HostDisplay {
 public:
  // win32_display.cpp: the display object and the screen.
  Win32Display() : instance_(GetModuleHandleA(nullptr)) {}
  const char* Name() const override { return "win32"; }
  std::uint32_t Milliseconds() override { return timeGetTime(); }
  ~Win32Display() override;
  void ScreenSize(int* width, int* height) override;

  // win32_monitors.cpp: the monitors and the virtual screen spanning them.
  std::vector<Monitor> Monitors() override;
  void CoverMonitor(WindowId id, const Monitor& monitor) override;
  // The virtual screen: a screen saver's cover is made over all of it.
  void DesktopSize(int* width, int* height) override;

  // win32_window.cpp: our own windows, their classes and their size.
  WindowId RootWindowId() override { return ToId(GetDesktopWindow()); }
  WindowId CreateWindow(const WindowDesc& desc) override;
  WindowId AttachWindow(WindowId existing) override;
  void DestroyWindow(WindowId id) override;
  void ShowWindow(WindowId id) override;
  void MoveWindow(WindowId id, int x, int y, int width, int height) override;
  void SetFullScreen(WindowId id) override;
  void ClientSize(WindowId id, int* width, int* height) override;
  bool WindowArea(WindowId id, Rect* area) override;

  // win32_framebuffer.cpp: pixels to the screen.
  void Present(WindowId id, const PixelView& source, int sourceX, int sourceY, int width, int height, int targetX,
               int targetY) override;
  void PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                    int targetY) override;

  // win32_events.cpp: the message pump, timers and quitting.
  void WakeOnChildEnd() override { wakeOnChildEnd_ = true; }
  void PostQuit(int code) override { PostQuitMessage(code); }
  void SetTimer(WindowId id, int periodMs) override;
  bool PeekEvent(Event* event) override;
  void WaitEvent() override;
  void WaitEventFor(int ms) override;
  void QuitOnTerminateSignal() override;
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // win32_mouse.cpp: the pointer and the cursor.
  void ShowCursor(WindowId, bool show) override;
  bool PointerInWindow(WindowId id, int* x, int* y) override;
  bool PointerOnScreen(int* x, int* y) override;

  // win32_keyboard.cpp: held keys and the keyboard focus.
  // The keyboard goes with the foreground window here.
  std::uint64_t KeyboardFocus() override { return ToId(GetForegroundWindow()); }
  int ModifierState() override;
  bool AnyInputDown() override;
  void RestoreKeyboardFocus(std::uint64_t focus) override;

  // win32_clipboard.cpp
  bool ClipboardText(std::string* text) override;

  // win32_message_box.cpp
  void MessageBox(const std::string& text, const std::string& caption) override;

  // win32_host.cpp: what a screen saver's loader does to other programs' windows.
  bool FindTopLevelWindow(const std::string& className, const std::string& title) override;
  bool FindTopLevelWindowWithRole(const std::string& className, const std::string& role) override;
  WindowId FindProcessWindow(int pid) override;
  bool AdoptWindow(WindowId child, WindowId parent) override;
  void RaiseWindow(WindowId window) override;
  bool GrabInput(WindowId window) override;
  void SetScreenSaverRunning(bool running) override;
  bool ClaimRun(const std::string& name) override;
  bool RunClaimed(const std::string& name) override;

 private:
  struct WindowState {
    bool owned = false;
    bool cover = false;  // a screen saver's cover: it spans the virtual screen
  };

  // win32_display.cpp
  WindowState* Find(WindowId id);
  bool Owned(WindowId id);
  // win32_monitors.cpp
  void VirtualScreen(RECT* r);  // in screen coordinates
  void WatchMonitors();
  void QueueMonitorsChanged();
  // win32_window.cpp
  bool RegisterClassFor(const WindowDesc& desc);
  // win32_host.cpp: the input hooks GrabInput sets, gone with its window.
  struct InputHooks {
    HHOOK keyboard = nullptr, mouse = nullptr;
    WindowId window = 0;
    bool keysRead = false;  // AnyInputDown read the key table since they were set
    DWORD keysReadAt = 0;   // when (win32_keyboard.cpp)
  };
  void ReleaseInput();
  static LRESULT CALLBACK KeyboardHook(int code, WPARAM message, LPARAM data);
  static LRESULT CALLBACK MouseHook(int code, WPARAM message, LPARAM data);
  // win32_events.cpp
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  HWND monitorWatch_ = nullptr;  // hears of monitor changes (win32_monitors.cpp)
  InputHooks hooks_;
  std::map<WindowId, WindowState> windows_;
  std::set<std::string> registered_;
  std::deque<Event> queued_;
  std::vector<std::uint32_t> converted_;
  bool cursorShown_ = true;
  bool inputSeen_ = false;
  bool wakeOnChildEnd_ = false;
};

}  // namespace platform
