// The Wayland backend: pixels to the surfaces through shared-memory
// buffers, two or more a surface, damaged in a few boxes around what a
// present wrote.
#include "platform/wayland/wayland_backend.h"
#include "platform/present_rows.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// A surface starts with two buffers and takes more only while the
// compositor still reads all it has.
constexpr std::size_t kFirstBuffers = 2;
constexpr std::size_t kMostBuffers = 4;
// A buffer's lack is kept as the rectangles written since (a present's
// worth, a few hundred, while the compositor takes the buffers in turn);
// past so many it is joined into boxes, and taken as all of it when even
// they are more.
constexpr std::size_t kMostRects = 4096;

void BufferRelease(void* data, wl_buffer*) {
  auto* b = static_cast<WaylandBuffer*>(data);
  b->surface->owner->BufferReleased(*b);
}
const wl_buffer_listener kBufferListener = {BufferRelease};

void CopyRect(const WaylandBuffer& from, WaylandBuffer& to, const Rect& r) {
  const std::size_t bytes = static_cast<std::size_t>(r.right - r.left) * 4;
  for (int y = r.top; y < r.bottom; ++y) {
    const std::size_t offset = static_cast<std::size_t>(y) * from.width + r.left;
    std::memcpy(to.pixels + offset, from.pixels + offset, bytes);
  }
}

}  // namespace

// The rectangles go into a buffer the compositor does not read, brought up
// to date first with what the others showed since it was last written; the
// commit damages only the rectangles.
void WaylandDisplay::PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                                  int targetY) {
  WindowState* w = Find(id);
  if (!w || count <= 0) return;
  Realize(id, *w);
  if (!w->surface) return;
  WaylandSurface& s = *w->surface;
  WaylandBuffer* b = WritableBuffer(s, w->background);
  if (!b) return;
  converted_.clear();
  for (int i = 0; i < count; ++i) {
    int sourceX, sourceY, x, y, width, height;
    if (!ClipPresentRect(rects[i], targetX, targetY, b->width, b->height, &sourceX, &sourceY, &x, &y, &width, &height))
      continue;
    ConvertRows(source, sourceX, sourceY, width, height, b->pixels + static_cast<std::size_t>(y) * b->width + x,
                static_cast<std::ptrdiff_t>(b->width) * 4);
    converted_.push_back(Rect{x, y, x + width, y + height});
  }
  if (converted_.empty()) return;
  for (auto& other : s.buffers) {
    if (other.get() == b || other->staleAll) continue;
    other->stale.insert(other->stale.end(), converted_.begin(), converted_.end());
    if (other->stale.size() <= kMostRects) continue;
    // A long lack goes as its rows' boxes (see DamageChooser): the copy
    // takes a few more pixels than were written, not the whole buffer.
    JoinIntoBands(other->stale, DamageChooser::kBandRows, DamageChooser::kGap, &joined_);
    other->stale.swap(joined_);
    if (other->stale.size() > kMostRects) other->staleAll = true;
  }
  if (w->shown) CommitRects(s, *b, converted_);
}

WaylandBuffer* WaylandDisplay::WritableBuffer(WaylandSurface& s, std::uint32_t background) {
  if (!s.configured || s.pixelWidth <= 0 || s.pixelHeight <= 0) return nullptr;
  while (s.buffers.size() < kFirstBuffers) s.buffers.push_back(std::make_unique<WaylandBuffer>());
  // The buffer shown last when the compositor is done with it: it holds
  // all that was shown and needs no copying, and a compositor that lets go
  // of each buffer at once never makes the surface take a second.
  auto pick = [&]() -> int {
    int found = -1;
    for (int i = 0; i < static_cast<int>(s.buffers.size()); ++i)
      if (!s.buffers[i]->busy && (found < 0 || i == s.current)) found = i;
    return found;
  };
  int index = pick();
  if (index < 0 && s.buffers.size() < kMostBuffers) {
    s.buffers.push_back(std::make_unique<WaylandBuffer>());
    index = static_cast<int>(s.buffers.size()) - 1;
  }
  // No waiting here for one to come back: that would handle events (a
  // surface closed, say) in the middle of a present.
  if (index < 0) {
    s.missedPresent = true;
    return nullptr;
  }
  WaylandBuffer& b = *s.buffers[index];
  b.surface = &s;
  if (!b.buffer) {
    if (!MakeBuffer(b, s.pixelWidth, s.pixelHeight)) return nullptr;
    std::fill_n(b.pixels, static_cast<std::size_t>(b.width) * b.height, background & 0xFFFFFFu);
    b.staleAll = s.current >= 0;
  }
  CatchUp(s, b);
  s.current = index;
  return &b;
}

void WaylandDisplay::CatchUp(WaylandSurface& s, WaylandBuffer& b) {
  const WaylandBuffer* current = s.current >= 0 ? s.buffers[s.current].get() : nullptr;
  if (current && current != &b && b.staleAll) {
    std::memcpy(b.pixels, current->pixels, b.bytes);
  } else if (current && current != &b) {
    for (const Rect& r : b.stale) CopyRect(*current, b, r);
  }
  b.stale.clear();
  b.staleAll = false;
}

bool WaylandDisplay::MakeBuffer(WaylandBuffer& b, int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  const std::size_t bytes = stride * height;
  const int fd = memfd_create("velloria-buffer", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* pixels = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    std::fprintf(stderr, "%s: no memory for a %dx%d surface (%s)\n", program_invocation_short_name, width, height,
                 std::strerror(errno));
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
  b.buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);  // the request took its own copy
  wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  b.pixels = static_cast<std::uint32_t*>(pixels);
  b.bytes = bytes;
  b.width = width;
  b.height = height;
  b.busy = false;
  return true;
}

void WaylandDisplay::BufferReleased(WaylandBuffer& b) {
  b.busy = false;
  WaylandSurface& s = *b.surface;
  // The compositor gives a buffer back once the next one is shown: what
  // that one got is still in the cache now, not at the next present.
  if (!b.stale.empty()) CatchUp(s, b);
  if (!s.missedPresent) return;
  s.missedPresent = false;
  Queue(Event{EventKind::Paint, s.window});
}

void WaylandDisplay::ReleaseBuffers(WaylandSurface& s) {
  for (auto& b : s.buffers) {
    if (b->buffer) wl_buffer_destroy(b->buffer);
    if (b->pixels) munmap(b->pixels, b->bytes);
  }
  s.buffers.clear();
  s.current = -1;
}

void WaylandDisplay::CommitWhole(WaylandSurface& s, std::uint32_t background) {
  WaylandBuffer* b = s.current >= 0 ? s.buffers[s.current].get() : WritableBuffer(s, background);
  if (!b) return;
  CommitRects(s, *b, {Rect{0, 0, b->width, b->height}});
}

void WaylandDisplay::CommitRects(WaylandSurface& s, WaylandBuffer& b, const std::vector<Rect>& rects) {
  wl_surface_attach(s.surface, b.buffer, 0, 0);
  damageChooser_.Choose(rects, &damage_);
  for (const Rect& r : damage_) wl_surface_damage_buffer(s.surface, r.left, r.top, r.right - r.left, r.bottom - r.top);
  wl_surface_commit(s.surface);
  b.busy = true;
  s.mapped = true;
  if (wl_display_flush(d_) < 0 && errno != EAGAIN) ConnectionLost();
}

}  // namespace platform
