/*
 * Plays a display in memory: each window is a pixel buffer in a map by id, and time is a counter.
 * Events given a time wait in a schedule until PeekEvent finds that the clock has reached them and
 * moves them to the queue, which is emptied before due timers get their turn. WaitEvent jumps the
 * clock to the next scheduled event or timer, so only a wait for a child process takes real time.
 * Presenting converts pixels into the window's buffer, where the query methods read them back.
 */
#include "platform/headless/headless_display.h"

#include "platform/backends.h"
#include "platform/present_rows.h"
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

HeadlessDisplay::HeadlessDisplay(int screenWidth, int screenHeight)
    : screenWidth_(screenWidth), screenHeight_(screenHeight) {}

std::unique_ptr<HostDisplay> CreateHeadlessDisplay(int screenWidth, int screenHeight) {
  return std::make_unique<HeadlessDisplay>(screenWidth, screenHeight);
}

HeadlessDisplay::Window* HeadlessDisplay::Find(WindowId window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

// Refills the whole buffer with the background, so the earlier picture is lost and must be
// presented again.
void HeadlessDisplay::Resize(Window& w, int width, int height) {
  w.width = width;
  w.height = height;
  w.pixels.assign(static_cast<std::size_t>(width) * height, w.desc.background);
}

WindowId HeadlessDisplay::CreateWindow(const WindowDesc& desc) {
  Window w;
  w.desc = desc;
  // Width and height fall back separately: 800 by 0 becomes 800 by 480.
  Resize(w, desc.width > 0 ? desc.width : 640, desc.height > 0 ? desc.height : 480);
  WindowId id = nextId_++;
  windows_[id] = std::move(w);
  return id;
}

WindowId HeadlessDisplay::AttachWindow(WindowId existing) { return Find(existing) ? existing : 0; }

void HeadlessDisplay::DestroyWindow(WindowId window) { windows_.erase(window); }

void HeadlessDisplay::ShowWindow(WindowId window) {
  if (Find(window)) queue_.Push(Event{EventKind::Paint, window});
}

void HeadlessDisplay::MoveWindow(WindowId window, int x, int y, int width, int height) {
  Window* w = Find(window);
  if (!w) return;
  w->x = x;
  w->y = y;
  // A size of zero or less only moves the window. An unchanged size keeps the pixels and posts no
  // Size event.
  if (width > 0 && height > 0 && (width != w->width || height != w->height)) {
    Resize(*w, width, height);
    queue_.Push(Event{EventKind::Size, window, width, height});
  }
}

void HeadlessDisplay::SetFullScreen(WindowId window) { MoveWindow(window, 0, 0, screenWidth_, screenHeight_); }

void HeadlessDisplay::CoverMonitor(WindowId window, const Monitor& monitor) {
  MoveWindow(window, monitor.x, monitor.y, monitor.width, monitor.height);
  if (Window* w = Find(window)) w->monitor = monitor.id;
}

std::vector<Monitor> HeadlessDisplay::Monitors() { return monitors_.empty() ? Display::Monitors() : monitors_; }

void HeadlessDisplay::SetMonitors(const std::vector<Monitor>& monitors, bool announce) {
  monitors_ = monitors;
  if (!monitors_.empty()) {
    screenWidth_ = monitors_.front().width;
    screenHeight_ = monitors_.front().height;
  }
  if (announce) queue_.Push(Event{EventKind::MonitorsChanged});
}

std::uint64_t HeadlessDisplay::CoveredMonitor(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.monitor;
}

bool HeadlessDisplay::WindowArea(WindowId window, Rect* area) {
  if (!Exists(window)) return false;
  *area = WindowRect(window);
  return true;
}

Rect HeadlessDisplay::WindowRect(WindowId window) const {
  auto it = windows_.find(window);
  if (it == windows_.end()) return Rect{};
  const Window& w = it->second;
  return Rect{w.x, w.y, w.x + w.width, w.y + w.height};
}

void HeadlessDisplay::ClientSize(WindowId window, int* width, int* height) {
  Window* w = Find(window);
  *width = w ? w->width : 0;
  *height = w ? w->height : 0;
}

void HeadlessDisplay::PresentRects(WindowId window, const PixelView& source, const Rect* rects, int count, int targetX,
                                   int targetY) {
  Window* w = Find(window);
  if (!w) return;
  // Counts calls, not rectangles: it rises even when clipping leaves nothing to copy.
  w->presents++;
  for (int i = 0; i < count; ++i) {
    int sourceX, sourceY, x, y, width, height;
    if (!ClipPresentRect(rects[i], targetX, targetY, w->width, w->height, &sourceX, &sourceY, &x, &y, &width, &height))
      continue;
    // The start is counted in pixels, the stride in bytes: in a window 640 wide, x 10 and y 2
    // start at pixel 1290, with rows 2560 bytes apart.
    ConvertRows(source, sourceX, sourceY, width, height, w->pixels.data() + static_cast<std::size_t>(y) * w->width + x,
                static_cast<std::ptrdiff_t>(w->width) * 4);
    w->presentedPixels += static_cast<std::uint64_t>(width) * height;
  }
}

void HeadlessDisplay::SetTimer(WindowId window, int periodMs) {
  Window* w = Find(window);
  if (!w) return;
  w->timer.Start(periodMs, now_);
}

// Events set for the same time are queued in the order they were added, since a multimap keeps
// equal keys in that order.
void HeadlessDisplay::InjectAt(std::uint32_t atMs, const Event& event) { scheduled_.emplace(atMs, event); }

bool HeadlessDisplay::PeekEvent(Event* event) {
  // The step comes first, so it can make an event due in this same call: at 1000 with a step of
  // 10, one set for 1010 is queued now.
  now_ += stepPerPeek_;
  while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
    queue_.Push(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
  }
  // Timers only when the queue is otherwise empty.
  return queue_.Take(event) || TakeDueTimer(windows_, now_, event);
}

void HeadlessDisplay::WaitEvent() {
  // Nothing is pending: jump the clock to the next thing that will happen.
  std::uint32_t next = 0;
  bool found = false;
  auto consider = [&](std::uint32_t at) {
    // The signed difference keeps the order when the clock wraps: 5 minus 0xFFFFFFF0 is 21, so 5
    // counts as later.
    if (!found || static_cast<std::int32_t>(at - next) < 0) next = at;
    found = true;
  };
  if (!scheduled_.empty()) consider(scheduled_.begin()->first);
  const int timerMs = MsUntilNextTimer(windows_, now_);
  if (timerMs >= 0) consider(now_ + static_cast<std::uint32_t>(timerMs));
  if (!found && wakeOnChildEnd_) {
    // No window, no timer: a real child's end is all that can come.
    WaitForChildEnd();
    return;
  }
  if (!found) {
    std::fprintf(stderr, "headless display: waiting for an event that can never come\n");
    // Nothing is left that could end the wait, and a caller looping until an event comes would
    // hang; ending the program shows it at once.
    std::abort();
  }
  // Something already due leaves the clock alone, so it is not set back. At 1000, with an event at
  // 1250 and a timer due in 100 ms, it moves to 1100.
  if (static_cast<std::int32_t>(next - now_) > 0) now_ = next;
}

void HeadlessDisplay::PostQuit(int code) { queue_.PostQuit(code); }

void HeadlessDisplay::ShowCursor(WindowId window, bool show) {
  if (Window* w = Find(window)) w->cursorVisible = show;
}

// Succeeds for a pointer outside the window too: with the pointer at 50 and the window at 100, x
// is -50.
bool HeadlessDisplay::PointerInWindow(WindowId window, int* x, int* y) {
  Window* w = Find(window);
  if (!w) return false;
  *x = cursorX_ - w->x;
  *y = cursorY_ - w->y;
  return true;
}

void HeadlessDisplay::ScreenSize(int* width, int* height) {
  *width = screenWidth_;
  *height = screenHeight_;
}

bool HeadlessDisplay::ClipboardText(std::string* text) {
  if (!hasClipboard_) return false;
  *text = clipboard_;
  return true;
}

// Returns at once, with no button to wait for; the text is kept for Messages(), the caption only
// printed.
void HeadlessDisplay::MessageBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  messages_.push_back(text);
}

bool HeadlessDisplay::FindTopLevelWindow(const std::string& className, const std::string& title) {
  for (const auto& [id, w] : windows_)
    if (!w.desc.parent && w.desc.className == className && w.desc.title == title) return true;
  return false;
}

bool HeadlessDisplay::FindTopLevelWindowWithRole(const std::string& className, const std::string& role) {
  for (const auto& [id, w] : windows_)
    if (!w.desc.parent && w.desc.className == className && w.desc.role == role) return true;
  return false;
}

std::uint32_t HeadlessDisplay::Pixel(WindowId window, int x, int y) const {
  auto it = windows_.find(window);
  // Outside the window the answer has its top byte set, which no 0xRRGGBB colour has.
  if (it == windows_.end() || x < 0 || y < 0 || x >= it->second.width || y >= it->second.height) return 0xFFFFFFFFu;
  return it->second.pixels[static_cast<std::size_t>(y) * it->second.width + x];
}

int HeadlessDisplay::PresentCount(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.presents;
}

// The pointer holds only until the window is resized or destroyed, which refills or frees the
// buffer.
const std::uint32_t* HeadlessDisplay::Framebuffer(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.pixels.data();
}

std::uint64_t HeadlessDisplay::PresentedPixels(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.presentedPixels;
}

bool HeadlessDisplay::CursorVisible(WindowId window) const {
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.cursorVisible;
}

}  // namespace platform
