// The narrow interface between the programs and the operating system.
//
// Everything above this folder speaks in the programs' own terms: colours as
// 0xRRGGBB, Windows virtual-key codes, milliseconds, 24-bit blue-green-red
// pixel rows. A backend (X11, Win32 or headless) translates and forwards; the
// programs own their loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

using WindowId = std::uint64_t;  // 0 is "no window"

enum class EventKind {
  Nothing,
  Quit,             // posted quit: `code` holds the exit code
  Timer,            // the window's periodic timer; only when nothing else is pending
  Paint,            // part of the window needs repainting
  Size,             // the client size changed
  Close,            // the user or the window manager asks the window to close (on Wayland
                    // too when another program, a lock screen, takes the keyboard from a
                    // full-screen window of ours for good)
  Destroyed,        // the window is gone (destroyed with its parent, say)
  Obscured,         // another window now covers part of an override-redirect window (a
                    // screen saver's cover: the wait it ends lets the loader raise it)
  KeyDown,          // `key` valid
  KeyUp,            // `key` valid
  Char,             // `ch` valid
  MouseMove,        // `x`, `y` valid
  LeftDown,         // `x`, `y` valid
  LeftUp,           // `x`, `y` valid
  RightDown,        // `x`, `y` valid
  RightUp,          // `x`, `y` valid
  MonitorsChanged,  // a monitor came, went or changed its size: Monitors() again
};

// One flat event record.
struct Event {
  EventKind kind = EventKind::Nothing;
  WindowId window = 0;  // every kind but Quit
  int x = 0, y = 0;     // mouse kinds: client coordinates (0..65535)
  int key = 0;          // KeyDown, KeyUp: Windows virtual-key code
  int ch = 0;           // Char: one byte of Latin-1 text (0..255)
  int code = 0;         // Quit: the exit code
};

// Modifier bits as the programs see them.
enum Modifier { kShift = 1, kControl = 2, kAlt = 4 };

struct WindowDesc {
  std::string title;
  std::string className;
  int width = 0, height = 0;  // 0: the backend's default size
  bool caption = true;        // a title bar
  bool sizingBorder = true;   // the user may resize
  std::uint32_t background = 0xFFFFFF;
  WindowId parent = 0;            // non-zero: a child window of that window
  bool overrideRedirect = false;  // bypasses the window manager (screen savers)
  bool takesInput = true;         // false: keys and buttons go to the window's parent instead
  // A mark by which other programs find the window (FindTopLevelWindowWithRole);
  // "" for none. X11: the WM_WINDOW_ROLE property; Win32: a window property.
  std::string role;
};

// A view of 24-bit pixels in the byte order blue, green, red.
struct PixelView {
  std::uint8_t* row0 = nullptr;  // first byte of the top row
  std::ptrdiff_t stride = 0;     // bytes from one row to the row below it (negative for bottom-up stores)
  int width = 0, height = 0;
  // Without a palette a pixel is three bytes, blue, green, red; with one it
  // is one byte that picks its colour (0x00RRGGBB) there.
  const std::uint32_t* palette = nullptr;
};

// A rectangle of pixels: left and top inclusive, right and bottom exclusive.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// One monitor of the desktop. `x`, `y` place it among the others (X11 and
// Windows: root or virtual-screen pixels; Wayland: the output's logical
// position); `width`, `height` are its own pixels, the size a window that
// covers it gets (a rotated monitor is taller than wide).
struct Monitor {
  std::uint64_t id = 0;  // stays the same while the monitor exists; never 0
  int x = 0, y = 0, width = 0, height = 0;
  bool primary = false;  // the monitor ScreenSize gives
  std::string name;      // the system's name for it ("" where there is none)
};

// What the renderer and the settings program need of the system: their own
// windows, pixels to them, the event queue, and the input state and desktop
// facts a window shell asks for. The loader needs more (host_display.h).
class Display {
 public:
  virtual ~Display() = default;
  virtual const char* Name() const = 0;

  // Windows.
  virtual WindowId CreateWindow(const WindowDesc& desc) = 0;  // 0 on failure
  // Draws into a window that another program owns (the screen-saver host's
  // window, or the root window). Input stays with its owner.
  virtual WindowId AttachWindow(WindowId existing) = 0;
  virtual WindowId RootWindowId() = 0;  // 0 where there is none
  virtual void DestroyWindow(WindowId window) = 0;
  virtual void ShowWindow(WindowId window) = 0;
  // Top-level windows are placed counting from the primary monitor's
  // top-left corner; child windows from their parent's.
  virtual void MoveWindow(WindowId window, int x, int y, int width, int height) = 0;
  virtual void SetFullScreen(WindowId window) = 0;  // covers the screen and takes the keyboard
  // Covers one monitor of Monitors() with the window and takes the keyboard.
  // The default covers the screen.
  virtual void CoverMonitor(WindowId window, const Monitor& /*monitor*/) { SetFullScreen(window); }
  // Every monitor of the desktop, the primary one first; never empty. The
  // default is the screen alone.
  virtual std::vector<Monitor> Monitors();
  // Where the window lies, in the coordinates of Monitors(); false where
  // that cannot be told (the default).
  virtual bool WindowArea(WindowId /*window*/, Rect* /*area*/) { return false; }
  // True when the full-screen window is a screen saver's cover of its own:
  // above every other window on every output, with the keyboard, and no
  // loader to watch the input around it (a Wayland compositor's overlay
  // layer). Its program then stops on input the way a loader does.
  virtual bool IsScreenSaverOverlay(WindowId /*window*/) { return false; }
  virtual void ClientSize(WindowId window, int* width, int* height) = 0;
  // Copies the `width` x `height` pixels of `source` at (sourceX, sourceY)
  // to (targetX, targetY) in the window. The default presents them as one
  // of PresentRects' rectangles.
  virtual void Present(WindowId window, const PixelView& source, int sourceX, int sourceY, int width, int height,
                       int targetX, int targetY);
  // Copies `count` rectangles of `source` to the window, each moved by
  // (targetX, targetY), in one go.
  virtual void PresentRects(WindowId window, const PixelView& source, const Rect* rects, int count, int targetX,
                            int targetY) = 0;

  // The event queue.
  virtual void SetTimer(WindowId window, int periodMs) = 0;
  virtual bool PeekEvent(Event* event) = 0;  // removes and returns the next event
  virtual void WaitEvent() = 0;              // blocks until PeekEvent has something
  virtual void PostQuit(int code) = 0;
  // SIGTERM, SIGINT and SIGHUP become PostQuit(0) (and wake WaitEvent).
  virtual void QuitOnTerminateSignal() = 0;

  // Input state and the desktop.
  virtual void ShowCursor(WindowId window, bool show) = 0;
  // The pointer in `window`'s client coordinates; false for no such window.
  virtual bool PointerInWindow(WindowId window, int* x, int* y) = 0;
  // The screen as the programs see it: the primary monitor.
  virtual void ScreenSize(int* width, int* height) = 0;
  virtual int ModifierState() = 0;
  virtual bool ClipboardText(std::string* text) = 0;  // false: no text available
  virtual void MessageBox(const std::string& text, const std::string& caption) = 0;

  virtual std::uint32_t Milliseconds() = 0;
};

// Which backend a program takes when none is forced. The renderer can cover
// a Wayland session's outputs and takes Wayland first; the other programs are
// X11 clients there too (through the session's XWayland).
enum class DisplayChoice { X11First, WaylandFirst };
// The display a program opens: Win32 on Windows; else the backend that
// VELLORIA_PLATFORM (wayland, x11 or headless) forces; else, with
// WaylandFirst, Wayland where WAYLAND_DISPLAY is set and a compositor
// answers; else X11 when the build has it and a server answers. When the
// chosen one does not answer, or VELLORIA_PLATFORM names no backend: one on
// which no window opens and MessageBox says on stderr why.
std::unique_ptr<Display> OpenDisplay(DisplayChoice choice);
// The display the programs use: OpenDisplay(X11First) on first use, unless
// one was set before.
Display& DefaultDisplay();
// Replaces the default display (tests hand in a fresh headless one).
void SetDefaultDisplay(std::unique_ptr<Display> display);

}  // namespace platform
