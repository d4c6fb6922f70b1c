/*
 * Wraps one platform window, either created here or attached to a host's. Create must succeed
 * before Run, which takes events off the display's queue, passes them to the window group or to
 * Dispatch, and sleeps when none is left. Dispatch turns this window's events into the On...
 * calls. Closing posts a quit, on which Run calls OnDestroy and returns the code. The drawing
 * methods hand pixels to the display at once.
 */
#include "framework/window.h"

#include "framework/window_group.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

OWindow::OWindow() : display(&platform::DefaultDisplay()) {}

OWindow::~OWindow() = default;

bool OWindow::Create(const char* titleText, const char* className, int w, int h, int /*showCommand*/) {
  display = &platform::DefaultDisplay();
  if (w != 0) width = w;
  if (h != 0) height = h;
  // One zero is enough to drop both: 800x0 asks for the default size, not for a width of 800.
  if (w == 0 || h == 0) width = height = 0;  // the system's default size for both
  if (attachTo) {
    window = display->AttachWindow(attachTo);
  } else {
    platform::WindowDesc desc;
    desc.title = titleText ? titleText : "";
    desc.className = className ? className : "";
    desc.width = width;
    desc.height = height;
    desc.caption = !noCaption;
    desc.sizingBorder = !fixedFrame;
    desc.background = static_cast<std::uint32_t>(backgroundColor);
    desc.parent = parent;
    desc.takesInput = takesInput;
    window = display->CreateWindow(desc);
  }
  if (!window) {
    if (attachTo) {
      // A host waits on the program that draws into its window: no box that
      // waits for a click, only the message (the caller ends non-zero).
      std::fprintf(stderr, "Error: Can't create window (cannot draw into window 0x%llx)\n",
                   static_cast<unsigned long long>(attachTo));
    } else {
      display->MessageBox("Can't create window", "Error");
    }
    return false;
  }
  std::strncpy(title, titleText ? titleText : "", sizeof title - 1);
  // From here width and height are the client area, not the size asked for, so OnInit already sees
  // the real drawing size.
  display->ClientSize(window, &width, &height);
  // A failed OnInit is followed by OnDestroy, and the timer is never started.
  if (!OnInit()) {
    OnDestroy();
    return false;
  }
  display->SetTimer(window, tickInterval);
  return true;
}

int OWindow::Run() {
  // The first tick measures its time from here, not from the window's creation.
  lastTickTime = display->Milliseconds();
  for (;;) {
    bool dispatched;
    int code;
    if (DispatchOnePending(&dispatched, &code)) {
      OnDestroy();
      return code;
    }
    // Waits only when the queue was found empty; after an event the loop looks again first, so a
    // backlog is worked off without sleeping.
    if (!dispatched) display->WaitEvent();
  }
}

// Returns true only for a quit, and sets `quitCode` only then. `dispatched` tells whether an event
// was taken at all.
bool OWindow::DispatchOnePending(bool* dispatched, int* quitCode) {
  platform::Event event;
  *dispatched = display->PeekEvent(&event);
  if (!*dispatched) return false;
  if (event.kind == platform::EventKind::Quit) {
    *quitCode = event.code;
    return true;
  }
  if (group)
    group->Route(event);
  else
    Dispatch(event);
  return false;
}

void OWindow::Dispatch(const platform::Event& e) {
  using platform::EventKind;
  if (e.window != window) return;
  switch (e.kind) {
    case EventKind::Size:
      display->ClientSize(window, &width, &height);
      OnSize();
      break;
    case EventKind::Paint: OnPaint(); break;
    case EventKind::Timer: {
      std::uint32_t now = display->Milliseconds();
      // The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0
      // to 0x10 gives 32.
      int elapsed = static_cast<int>(now - lastTickTime);
      // An early timer leaves lastTickTime alone, so its time is not lost: with an interval of 40,
      // events at 30 and 60 give one tick of 60.
      if (elapsed < tickInterval) break;
      lastTickTime = now;
      OnTick(elapsed);
      break;
    }
    case EventKind::KeyDown: OnKeyDown(e.key, ModifierState()); break;
    case EventKind::KeyUp: OnKeyUp(e.key, ModifierState()); break;
    // The low byte is sign-extended, so characters from 0x80 up arrive negative: 0xE9 becomes -23.
    case EventKind::Char: OnChar(static_cast<signed char>(e.ch & 0xFF), ModifierState()); break;
    case EventKind::MouseMove: OnMouseMove(e.x, e.y); break;
    case EventKind::LeftDown: OnLeftButtonDown(e.x, e.y); break;
    case EventKind::RightDown: OnRightButtonDown(e.x, e.y); break;
    case EventKind::LeftUp: OnLeftButtonUp(e.x, e.y); break;
    case EventKind::RightUp: OnRightButtonUp(e.x, e.y); break;
    case EventKind::Close: Close(); break;
    case EventKind::Destroyed:
      // Destroyed from outside (another program, or a host window that took
      // ours with it): as with a window closed here, the loop ends with 0.
      window = 0;
      display->PostQuit(0);
      break;
    default: break;
  }
}

void OWindow::Show() {
  display->ShowWindow(window);
  OnPaint();  // the window is shown: paint it once at once
}

// The display's timer takes the interval in Create; a later call changes only the least time
// Dispatch requires between ticks.
OWindow* OWindow::SetTickInterval(int milliseconds) {
  tickInterval = milliseconds;
  return this;
}

void OWindow::MoveTo(int newX, int newY, int w, int h) {
  x = newX;
  y = newY;
  if (w != 0) width = w;
  if (h != 0) height = h;
  display->MoveWindow(window, newX, newY, w, h);
  // The size change is reported at once, as the system does while moving.
  int cw, ch;
  display->ClientSize(window, &cw, &ch);
  // Any given size calls OnSize even if the client area came out the same; a plain move does so
  // only when the area changed.
  if (cw != width || ch != height || w != 0 || h != 0) {
    width = cw;
    height = ch;
    OnSize();
  }
}

void OWindow::Close() {
  // The default close: the window is destroyed, which posts the quit with 0.
  if (!window) return;
  display->DestroyWindow(window);
  display->PostQuit(0);
}

void OWindow::CursorPosition(int* cx, int* cy) {
  int px = 0, py = 0;
  // With the pointer not in the window, the outputs keep what the caller put in them.
  if (display->PointerInWindow(window, &px, &py)) {
    *cx = px;
    *cy = py;
  }
}

void OWindow::ScreenSize(int* w, int* h) { display->ScreenSize(w, h); }

int OWindow::ModifierState() { return display->ModifierState(); }

// `rect` picks a part of the bitmap, which keeps its place relative to the whole: with bx 100 and
// by 0, the part from (10, 20) to (30, 50) is 20x30 and lands at (110, 20). Without it the whole
// bitmap is drawn.
void OWindow::DrawBitmap(const OBitmap* bitmap, int bx, int by, const ORect* rect) {
  if (!bitmap || !bitmap->HasPixels() || !window) return;
  int left = 0, top = 0, w = bitmap->Width(), h = bitmap->Height();
  if (rect) {
    left = rect->left;
    top = rect->top;
    w = std::abs(rect->right - rect->left);
    h = std::abs(rect->bottom - rect->top);
  }
  // The source rows start one below the spare row of the device surface.
  display->Present(window, bitmap->DeviceView(), left, top + 1, w, h, bx + left, by + top);
}

void OWindow::DrawBitmapRects(const OBitmap* bitmap, int bx, int by, const ORect* rects, int count) {
  if (!bitmap || !bitmap->HasPixels()) return;
  DrawPixelsRects(bitmap->PictureView(), bx, by, rects, count);
}

void OWindow::DrawPixelsRects(const platform::PixelView& pixels, int bx, int by, const ORect* rects, int count) {
  if (!pixels.row0 || !window || count <= 0) return;
  // A member serves as the buffer, so frequent redraws can reuse its storage.
  presentRects.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    presentRects[i] = platform::Rect{rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
  display->PresentRects(window, pixels, presentRects.data(), count, bx, by);
}

void OWindow::ShowMessage(const std::string& text, const std::string& caption) { display->MessageBox(text, caption); }

// `count` leaves out the terminator, so the buffer needs count + 1 bytes: with 4, "abcdef" is
// stored as "abcd" and a zero in buffer[4]. Text is cut at an embedded zero, and the buffer stays
// untouched when the clipboard gives no text.
void OWindow::ClipboardText(char* buffer, int count) {
  std::string text;
  if (count < 0 || !display->ClipboardText(&text)) return;
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), std::strlen(text.c_str()));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}
