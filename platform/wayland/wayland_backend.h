// The Wayland backend's shared state: the display object and what its files
// have in common. Each wayland_*.cpp file implements one job of it.
//
// A window is a set of surfaces. An ordinary one has one xdg_toplevel
// surface. A full-screen one, where the compositor offers the layer shell,
// has an overlay-layer surface on every output, above every other window
// and with the keyboard: the first output's shows the pixels, the others
// one colour (the window's background, then the top-left pixel of the last
// present of the whole window: the renderer's paper). Without the layer shell a full-screen
// window is one full-screen xdg_toplevel.
#pragma once

#include <poll.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"
#include "xdg-shell-client-protocol.h"
// The layer shell's header names an argument `namespace`, a keyword in C++.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace platform {

class WaylandDisplay;

// One wl_output of the compositor.
struct WaylandOutput {
  WaylandDisplay* owner = nullptr;
  std::uint32_t name = 0;  // its registry name
  wl_output* output = nullptr;
  int x = 0, y = 0;  // its place, as far as the compositor tells it
  int modeWidth = 0, modeHeight = 0;
  int scale = 1;
  bool rotated = false;  // a quarter turn: width and height swap
};

struct WaylandSurface;

// A shared-memory buffer of a surface, 32 bits a pixel (0x00RRGGBB).
struct WaylandBuffer {
  WaylandSurface* surface = nullptr;
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0;
  bool busy = false;  // the compositor reads it
  // What the surface shows and this buffer lacks (put into another one since).
  std::vector<Rect> stale;
  bool staleAll = false;
};

struct WaylandSurface {
  WaylandDisplay* owner = nullptr;
  WindowId window = 0;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  std::uint32_t outputName = 0;  // the output a layer surface covers
  int width = 0, height = 0;     // as the compositor configured it (0: not yet)
  int pendingWidth = 0, pendingHeight = 0;  // an xdg_toplevel's configure, applied at its xdg_surface's
  bool configured = false;
  // A present found every buffer in the compositor's hands and was left
  // out: the window is painted anew once one comes back.
  bool missedPresent = false;
  std::vector<std::unique_ptr<WaylandBuffer>> buffers;
  int current = -1;  // the buffer holding what the surface shows
};

class WaylandDisplay : public Display {
 public:
  // wayland_display.cpp: the connection, its globals and the display object.
  WaylandDisplay(wl_display* d, xkb_context* xkb);
  ~WaylandDisplay() override;
  // Binds the globals; false when the compositor lacks one we cannot do without.
  bool Connect();
  const char* Name() const override { return "wayland"; }
  std::uint32_t Milliseconds() override { return MonotonicMilliseconds(); }
  // The connection broke: said once on stderr, and the program ends with 1.
  void ConnectionLost();

  // wayland_monitors.cpp: the outputs.
  const WaylandOutput* FindOutput(std::uint32_t name) const;
  void ScreenSize(int* width, int* height) override;
  void AddOutput(std::uint32_t name, std::uint32_t version);
  void RemoveOutput(std::uint32_t name);

  // wayland_window.cpp: our windows and their surfaces.
  WindowId CreateWindow(const WindowDesc& desc) override;
  WindowId AttachWindow(WindowId) override { return 0; }  // no other program's surface can be drawn on
  WindowId RootWindowId() override { return 0; }
  void DestroyWindow(WindowId id) override;
  void ShowWindow(WindowId id) override;
  void MoveWindow(WindowId id, int x, int y, int width, int height) override;
  void SetFullScreen(WindowId id) override;
  void ClientSize(WindowId id, int* width, int* height) override;
  bool IsScreenSaverOverlay(WindowId id) override;
  void ConfigureSurface(WaylandSurface& s, std::uint32_t serial, int width, int height);
  void CloseSurface(WaylandSurface& s);
  void ToplevelClosed(WaylandSurface& s);

  // wayland_framebuffer.cpp: pixels to the surfaces.
  void Present(WindowId id, const PixelView& source, int sourceX, int sourceY, int width, int height, int targetX,
               int targetY) override;
  void PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                    int targetY) override;
  void BufferReleased(WaylandBuffer& b);

  // wayland_events.cpp: the event pump, timers, quitting and signals.
  void SetTimer(WindowId id, int periodMs) override;
  bool PeekEvent(Event* event) override;
  void WaitEvent() override;
  void PostQuit(int code) override;
  void QuitOnTerminateSignal() override;
  void Queue(const Event& event) { queued_.push_back(event); }

  // wayland_mouse.cpp: the pointer and the cursor.
  void UsePointer(bool present);  // the seat has a pointer, or no longer
  void ShowCursor(WindowId id, bool show) override;
  bool PointerInWindow(WindowId id, int* x, int* y) override;
  void PointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
  void PointerLeave(wl_surface* surface);
  void PointerMotion(wl_fixed_t x, wl_fixed_t y);
  void PointerButton(std::uint32_t button, std::uint32_t state);
  // Hides the cursor again where the compositor may have put its own back
  // (sway does when outputs come or go).
  void HideCursorAgain();
  void NotePointer(wl_fixed_t x, wl_fixed_t y);
  void QueuePointerEvent(EventKind kind);

  // wayland_keyboard.cpp: keys and the keyboard focus.
  void UseKeyboard(bool present);  // the seat has a keyboard, or no longer
  int ModifierState() override;
  void KeyboardKeymap(std::uint32_t format, int fd, std::uint32_t size);
  void KeyboardEnter(wl_surface* surface);
  void KeyboardLeave();
  void KeyboardKey(std::uint32_t key, std::uint32_t state);
  void KeyboardModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);

  // wayland_clipboard.cpp
  bool ClipboardText(std::string* text) override;

  // wayland_message_box.cpp
  void MessageBox(const std::string& text, const std::string& caption) override;

  // The globals the listeners of wayland_display.cpp fill in.
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;

 private:
  struct WindowState {
    int width = 0, height = 0;
    // What the surfaces that show no pixels show (CoverOtherOutputs).
    std::uint32_t background = 0xFFFFFF;
    std::string title, appId;
    bool shown = false;
    bool fullScreen = false;
    bool overlay = false;  // layer-shell surfaces on every output
    bool cursorHidden = false;
    int timerFd = -1;
    bool timerFired = false;
    // surfaces[0] shows the pixels; in overlay mode it covers the first
    // output, and one more surface covers each other output.
    std::vector<std::unique_ptr<WaylandSurface>> surfaces;
  };

  // wayland_display.cpp
  WindowState* Find(WindowId id);
  // The window and surface a wl_surface of ours belongs to (nullptr: none).
  WaylandSurface* FindSurface(wl_surface* surface);

  // wayland_window.cpp
  // Makes the window's surfaces, unless it has them, and waits until the
  // compositor has configured them.
  void Realize(WindowId id, WindowState& w);
  std::unique_ptr<WaylandSurface> MakeLayerSurface(WindowId id, const WaylandOutput& output);
  std::unique_ptr<WaylandSurface> MakeToplevelSurface(WindowId id, const WindowState& w);
  void DestroySurface(WaylandSurface& s);
  void AddOutputToOverlays(const WaylandOutput& output);
  void DropOutputFromOverlays(std::uint32_t name);
  // Drops surface `index` of the window; the next one takes over the pixels
  // when the first goes.
  void DropSurface(WindowId id, WindowState& w, std::size_t index);
  void NoteSize(WindowId id, WindowState& w);

  // wayland_framebuffer.cpp
  // A buffer that may be written now, made or remade at the surface's size
  // (filled with `background`); nullptr when none can be had.
  WaylandBuffer* WritableBuffer(WaylandSurface& s, std::uint32_t background);
  bool MakeBuffer(WaylandBuffer& b, int width, int height);
  void ReleaseBuffers(WaylandSurface& s);
  // Shows the surface's current buffer whole (a first show, or a surface
  // that only ever shows its background).
  void CommitWhole(WaylandSurface& s, std::uint32_t background);
  void CommitRects(WaylandSurface& s, WaylandBuffer& b, const std::vector<Rect>& rects);
  void CoverOtherOutputs(WindowState& w, std::uint32_t colour);

  // wayland_events.cpp
  bool EventReady();
  // Reads what the compositor sent within `timeoutMs` (0: what has
  // arrived; -1: no limit), the wake pipe and the timers.
  void Pump(int timeoutMs);
  void CheckWakePipe(bool readable);
  void DispatchPending();

  wl_display* d_;
  wl_registry* registry_ = nullptr;
  xkb_context* xkb_;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* keyState_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs_;  // in the order the compositor announced them
  int wakePipe_[2] = {-1, -1};
  std::map<WindowId, WindowState> windows_;
  WindowId nextWindow_ = 1;
  std::deque<Event> queued_;
  std::vector<Rect> converted_;  // PresentRects' scratch
  std::vector<pollfd> pollFds_;     // Pump's scratch: the connection, the wake pipe, then the timers
  std::vector<WindowId> pollTimers_;  // the window of each timer there
  bool quitPending_ = false;
  int quitCode_ = 0;
  bool lost_ = false;
  // Input on our surfaces.
  WaylandSurface* pointerSurface_ = nullptr;
  std::uint32_t pointerSerial_ = 0;
  int pointerX_ = 0, pointerY_ = 0;  // in the pointer window's coordinates
  WindowId keyboardWindow_ = 0;
  std::set<std::uint32_t> keysDown_;  // pressed while our surface had the keyboard
};

}  // namespace platform
