// The Wayland backend's shared state: the display object and what its files
// have in common. Each wayland_*.cpp file implements one job of it.
//
// Each wl_output is one Monitor, its id the output's registry name, the
// first announced first. MonitorsChanged is queued when one comes (once the
// compositor has described it whole), goes, or changes its mode, place or
// transform. One on which the compositor closes our overlay surface while
// its wl_output stays (as a compositor may for a disabled output) counts as
// gone until the compositor describes it again.
//
// A window is one surface. An ordinary one is an xdg_toplevel at scale 1.
// One that covers a monitor (CoverMonitor; SetFullScreen covers the first)
// is, where the compositor offers the layer shell, an overlay-layer surface
// on that output, above every other window and with the keyboard; the
// program then applies a loader's stop rules itself (IsScreenSaverOverlay).
// Without the layer shell (mutter, say) it is an xdg_toplevel made full
// screen on that output, stacked and focused as the compositor does any
// window: keys come to the one it focuses, and no stop rules apply. A
// covering window counts in its output's own pixels: buffers of the
// configured size times the compositor's fractional scale, shown through a
// viewport, where it offers wp_fractional_scale_v1 and wp_viewporter; else
// times the output's integer scale (wl_surface.set_buffer_scale). ClientSize,
// presents and pointer coordinates are in those pixels. A window whose
// output goes loses its surface and stays, drawing nowhere, until the
// program destroys it.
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
#include "platform/wayland/wayland_damage.h"
#include "platform/wayland/wayland_scale.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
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
  zxdg_output_v1* xdgOutput = nullptr;  // where the compositor offers it: the output's place
  int x = 0, y = 0;                     // its place in the layout, as far as the compositor tells it
  bool placed = false;                  // its xdg_output gave the place
  int modeWidth = 0, modeHeight = 0;
  int scale = 1;
  bool rotated = false;  // a quarter turn: width and height swap
  std::string label;     // its name ("HEADLESS-2"), from version 4 on
  // Its first description is complete (its first done event came), and
  // what Monitors() said of it since.
  bool described = false;
  Monitor announced;
  // The compositor closed our cover on it while it stays (sway does when an
  // output is disabled): no monitor until it is described anew.
  bool closed = false;
};

// The monitor an output is: its mode, turned with it, is its own pixels.
Monitor MonitorOf(const WaylandOutput& output);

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
  // Where the compositor offers both: the fractional scale it prefers for
  // the surface, and the viewport that shows the buffer at the surface's size.
  wp_fractional_scale_v1* fractional = nullptr;
  wp_viewport* viewport = nullptr;
  std::uint32_t outputName = 0;             // the output it covers (0: an ordinary window)
  int width = 0, height = 0;                // as the compositor configured it (0: not yet)
  int pendingWidth = 0, pendingHeight = 0;  // an xdg_toplevel's configure, applied at its xdg_surface's
  std::uint32_t scale120 = 0;               // the compositor's fractional scale, in 120ths (0: none said yet)
  int scale = 1;                            // the integer buffer scale set on it
  int pixelWidth = 0, pixelHeight = 0;      // its buffers' size
  bool configured = false;
  bool mapped = false;  // it has shown a buffer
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
  const WaylandOutput* FindOutput(std::uint64_t name) const;
  std::vector<Monitor> Monitors() override;
  void ScreenSize(int* width, int* height) override;
  void AddOutput(std::uint32_t name, std::uint32_t version);
  void RemoveOutput(std::uint32_t name);
  void OutputDescribed(WaylandOutput& output);
  void OutputClosed(std::uint32_t name);
  void UseXdgOutputs();  // each output's place in the layout, where the compositor says it

  // wayland_window.cpp: our windows, a surface each.
  WindowId CreateWindow(const WindowDesc& desc) override;
  WindowId AttachWindow(WindowId) override { return 0; }  // no other program's surface can be drawn on
  WindowId RootWindowId() override { return 0; }
  void DestroyWindow(WindowId id) override;
  void ShowWindow(WindowId id) override;
  void MoveWindow(WindowId id, int x, int y, int width, int height) override;
  void SetFullScreen(WindowId id) override;
  void CoverMonitor(WindowId id, const Monitor& monitor) override;
  void ClientSize(WindowId id, int* width, int* height) override;
  bool IsScreenSaverOverlay(WindowId id) override;
  void ConfigureSurface(WaylandSurface& s, std::uint32_t serial, int width, int height);
  void CloseSurface(WaylandSurface& s);
  void ToplevelClosed(WaylandSurface& s);

  // wayland_surface_scale.cpp: a covering surface's pixels.
  void PreferredScale(WaylandSurface& s, std::uint32_t scale120);

  // wayland_framebuffer.cpp: pixels to the surfaces.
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
  // The compositor took the keyboard from our surface. When it went from a
  // window that covers the screen and, once the events read with it are
  // handled, no other surface of ours has it (moving between our own
  // surfaces, it enters the next one in the same burst), a lock screen took
  // it: the window is asked to close, for no key could end it any more and
  // the lock must be seen. (Under a lock's input inhibitor sway 1.7 gives
  // the keyboard straight back to the same overlay surface, above the
  // lock, but takes the pointer away with it.)
  void KeyboardTaken();
  void CheckKeyboardTaken();
  // An overlay surface that asks for the keyboard exclusively gets it at
  // once unless a lock screen holds it: the first overlay window shown
  // while none of ours ever had the keyboard is asked to close when the
  // keyboard has not come within kKeyboardGraceMs (a saver started under a
  // lock would draw unseen and meet the user once unlocked).
  void CheckKeyboardNeverCame();
  static constexpr std::uint32_t kKeyboardGraceMs = 3000;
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
  zxdg_output_manager_v1* xdgOutputs_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;

 private:
  struct WindowState {
    int width = 0, height = 0;  // its pixels
    std::uint32_t background = 0xFFFFFF;
    std::string title, appId;
    bool shown = false;
    bool fullScreen = false;
    std::uint32_t output = 0;  // the output it covers (0: the compositor's choice)
    bool realized = false;     // its surface was made (and may have gone with its output)
    bool overlay = false;      // a layer-shell surface
    bool cursorHidden = false;
    int timerFd = -1;
    bool timerFired = false;
    std::unique_ptr<WaylandSurface> surface;
  };

  // wayland_display.cpp
  WindowState* Find(WindowId id);
  // The window and surface a wl_surface of ours belongs to (nullptr: none).
  WaylandSurface* FindSurface(wl_surface* surface);

  // wayland_window.cpp
  // Makes the window's surface, unless it was made, and waits until the
  // compositor has configured it.
  void Realize(WindowId id, WindowState& w);
  std::unique_ptr<WaylandSurface> MakeSurface(WindowId id, WindowState& w);
  std::unique_ptr<WaylandSurface> MakeLayerSurface(WindowId id, const WaylandOutput* output);
  std::unique_ptr<WaylandSurface> MakeToplevelSurface(WindowId id, const WindowState& w);
  bool AwaitConfigure(const WaylandSurface& s);
  void DestroySurface(WaylandSurface& s);
  void DropOutputFromWindows(std::uint32_t name);
  void ClaimKeyboard();
  void NoteSize(WindowId id, WindowState& w);

  // wayland_surface_scale.cpp
  // Takes the fractional scale and the viewport for a covering surface.
  void AttachScaling(WaylandSurface& s);
  void DetachScaling(WaylandSurface& s);
  // Works out the surface's pixels anew (from its configured size and its
  // output's scale); where they changed, its buffers go and the window's
  // size follows.
  void Rescale(WaylandSurface& s);
  void RescaleOutput(const WaylandOutput& output);

  // wayland_framebuffer.cpp
  // A buffer that may be written now, made or remade at the surface's size
  // (filled with `background`); nullptr when none can be had.
  WaylandBuffer* WritableBuffer(WaylandSurface& s, std::uint32_t background);
  bool MakeBuffer(WaylandBuffer& b, int width, int height);
  // Brings `b` up to what the surface shows: copies from the current buffer
  // (which holds all of it) what was written elsewhere since `b` was.
  void CatchUp(WaylandSurface& s, WaylandBuffer& b);
  void ReleaseBuffers(WaylandSurface& s);
  // Shows the surface's current buffer whole (a first show, or a surface
  // that only ever shows its background).
  void CommitWhole(WaylandSurface& s, std::uint32_t background);
  void CommitRects(WaylandSurface& s, WaylandBuffer& b, const std::vector<Rect>& rects);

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
  std::vector<Rect> converted_, joined_, damage_;  // PresentRects' and CommitRects' scratch
  DamageChooser damageChooser_;
  std::vector<pollfd> pollFds_;       // Pump's scratch: the connection, the wake pipe, then the timers
  std::vector<WindowId> pollTimers_;  // the window of each timer there
  bool quitPending_ = false;
  int quitCode_ = 0;
  bool lost_ = false;
  bool connected_ = false;  // past Connect: outputs that come or change are news
  // Input on our surfaces.
  WaylandSurface* pointerSurface_ = nullptr;
  std::uint32_t pointerSerial_ = 0;
  int pointerX_ = 0, pointerY_ = 0;  // in the pointer window's coordinates
  WindowId keyboardWindow_ = 0;
  wl_surface* keyboardSurface_ = nullptr;  // ours that has the keyboard, compared only
  WindowId keyboardTakenFrom_ = 0;         // a covering window that lost the keyboard,
  wl_surface* keyboardLeft_ = nullptr;     // from this surface,
  bool pointerWasOurs_ = false;            // with the pointer over one of ours then
  bool keyboardCame_ = false;              // a surface of ours has had the keyboard
  WindowId keyboardAwaited_ = 0;           // the overlay window waiting for it, till
  std::uint32_t keyboardDeadline_ = 0;
  std::set<std::uint32_t> keysDown_;  // pressed while our surface had the keyboard
};

}  // namespace platform
