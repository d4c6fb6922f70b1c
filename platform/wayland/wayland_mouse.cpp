// The Wayland backend: the pointer over our surfaces and its cursor.
#include "platform/wayland/wayland_backend.h"

#include <linux/input-event-codes.h>

#include <cmath>

namespace platform {
namespace {

// Follows the seat's pointer over our surfaces and queues mouse events for the window under it.
// The callbacks hand each event to the WaylandDisplay; PointerEnter sets pointerSurface_,
// NotePointer turns positions into window pixels and QueuePointerEvent sends them on. While
// pointerSurface_ is null, motion and buttons are dropped. Hiding the cursor needs the serial of
// the latest enter, which is kept for ShowCursor and HideCursorAgain.
WaylandDisplay* Owner(void* data) { return static_cast<WaylandDisplay*>(data); }

void PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  Owner(data)->PointerEnter(serial, surface, x, y);
}
void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) { Owner(data)->PointerLeave(surface); }
void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  Owner(data)->PointerMotion(x, y);
}
void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
  Owner(data)->PointerButton(button, state);
}
// The wheel is not used, but libwayland aborts on an event whose handler is null, so these empty
// ones must stay.
void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

const wl_pointer_listener kPointerListener = [] {
  wl_pointer_listener l{};
  l.enter = PointerEnter;
  l.leave = PointerLeave;
  l.motion = PointerMotion;
  l.button = PointerButton;
  l.axis = PointerAxis;
  l.frame = PointerFrame;
  l.axis_source = PointerAxisSource;
  l.axis_stop = PointerAxisStop;
  l.axis_discrete = PointerAxisDiscrete;
  return l;
}();

}  // namespace

void WaylandDisplay::UsePointer(bool present) {
  if (present && !pointer_) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  } else if (!present && pointer_) {
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    // A destroyed pointer sends no leave event, so its surface is forgotten here.
    pointerSurface_ = nullptr;
  }
}

// Surface coordinates in the window's pixels.
void WaylandDisplay::NotePointer(wl_fixed_t x, wl_fixed_t y) {
  // Callers check pointerSurface_ first.
  const WaylandSurface& s = *pointerSurface_;
  double px = wl_fixed_to_double(x), py = wl_fixed_to_double(y);
  // A surface not yet configured has no size to divide by.
  if (s.width > 0 && s.height > 0) {
    // A surface 1280 wide with 1920 pixels puts x 100.5 at 150.75, noted as 150.
    px = px * s.pixelWidth / s.width;
    py = py * s.pixelHeight / s.height;
  }
  // Rounds down below zero too: -0.5 becomes -1, outside the window, where a plain cast would give
  // 0.
  pointerX_ = static_cast<int>(std::floor(px));
  pointerY_ = static_cast<int>(std::floor(py));
}

void WaylandDisplay::QueuePointerEvent(EventKind kind) {
  Event e{kind, pointerSurface_->window};
  // Events carry the low 16 bits, so -1 arrives as 65535; PointerInWindow gives the signed value.
  e.x = pointerX_ & 0xFFFF;
  e.y = pointerY_ & 0xFFFF;
  Queue(e);
}

void WaylandDisplay::PointerEnter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  pointerSurface_ = FindSurface(surface);
  pointerSerial_ = serial;
  if (!pointerSurface_) return;
  const WindowState* w = Find(pointerSurface_->window);
  // No cursor image over a window that hides it.
  if (w && w->cursorHidden) wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
  // The enter event brings a position of its own, so the window hears of it without waiting for a
  // motion.
  NotePointer(x, y);
  QueuePointerEvent(EventKind::MouseMove);
}

void WaylandDisplay::PointerLeave(wl_surface* surface) {
  // A leave for any other surface must not clear the one the pointer is on now.
  if (pointerSurface_ && pointerSurface_->surface == surface) pointerSurface_ = nullptr;
}

void WaylandDisplay::PointerMotion(wl_fixed_t x, wl_fixed_t y) {
  if (!pointerSurface_) return;
  NotePointer(x, y);
  QueuePointerEvent(EventKind::MouseMove);
}

void WaylandDisplay::PointerButton(std::uint32_t button, std::uint32_t state) {
  if (!pointerSurface_) return;
  const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  // A middle button thus gives RightDown and RightUp on an overlay, and nothing on other windows.
  const WindowState* w = Find(pointerSurface_->window);
  // A screen saver's cover stops on any button, as its loader would stop
  // it: on an overlay the others arrive as the right one.
  if (button == BTN_LEFT)
    QueuePointerEvent(down ? EventKind::LeftDown : EventKind::LeftUp);
  else if (button == BTN_RIGHT || (w && w->overlay))
    QueuePointerEvent(down ? EventKind::RightDown : EventKind::RightUp);
}

// Hiding takes effect at once where the pointer is; showing it again waits
// for the pointer to leave our surfaces, where the compositor draws its own
// (the backend carries no cursor images).
void WaylandDisplay::ShowCursor(WindowId id, bool show) {
  WindowState* w = Find(id);
  if (!w) return;
  // Kept even with the pointer elsewhere: PointerEnter applies it when the pointer comes.
  w->cursorHidden = !show;
  if (!show && pointer_ && pointerSurface_ && pointerSurface_->window == id) {
    wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
    wl_display_flush(d_);
  }
}

// Repeats the hiding with the last enter's serial after an output is described or removed. It does
// not flush, so the request waits for the next flush of the connection.
void WaylandDisplay::HideCursorAgain() {
  if (!pointer_ || !pointerSurface_) return;
  const WindowState* w = Find(pointerSurface_->window);
  if (w && w->cursorHidden) wl_pointer_set_cursor(pointer_, pointerSerial_, nullptr, 0, 0);
}

bool WaylandDisplay::PointerInWindow(WindowId id, int* x, int* y) {
  // On false, x and y are left as the caller had them.
  if (!pointerSurface_ || pointerSurface_->window != id) return false;
  *x = pointerX_;
  *y = pointerY_;
  return true;
}

}  // namespace platform
