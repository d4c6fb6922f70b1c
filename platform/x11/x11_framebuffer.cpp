// The X11 backend: presenting pixels through MIT-SHM images, or plain
// XPutImage when the server offers no shared memory.
#include "platform/x11/x11_backend.h"

#include "platform/present_rows.h"

#include <errno.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Every request costs the server about as much as copying a few thousand
// pixels: rectangles are cut into bands of rows, and within a band those
// less than kJoinGap apart are put as one.
constexpr int kBandRows = 32;
constexpr int kJoinGap = 128;
void JoinIntoBands(const std::vector<Rect>& in, std::vector<Rect>* out) {
  struct Span {
    int band;
    Rect rect;
  };
  std::vector<Span> spans;
  for (const Rect& r : in)
    for (int band = r.top / kBandRows; band * kBandRows < r.bottom; ++band)
      spans.push_back(Span{band, Rect{r.left, std::max(r.top, band * kBandRows), r.right,
                                      std::min(r.bottom, (band + 1) * kBandRows)}});
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.band != b.band ? a.band < b.band : a.rect.left < b.rect.left;
  });
  out->clear();
  int band = -1;
  for (const Span& s : spans) {
    if (s.band == band && s.rect.left <= out->back().right + kJoinGap) {
      Rect& joined = out->back();
      joined.right = std::max(joined.right, s.rect.right);
      joined.top = std::min(joined.top, s.rect.top);
      joined.bottom = std::max(joined.bottom, s.rect.bottom);
    } else {
      out->push_back(s.rect);
      band = s.band;
    }
  }
}

// The union of rectangles as rectangles in bands of rows, each band's
// sorted left to right and none overlapping (the order X calls YXBanded).
// Rectangles less than kClipGap apart in a band are taken as one.
constexpr int kClipGap = 32;
void UnionInBands(const std::vector<Rect>& in, std::vector<Rect>* out) {
  std::vector<int> edges;
  edges.reserve(2 * in.size());
  for (const Rect& r : in) {
    edges.push_back(r.top);
    edges.push_back(r.bottom);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<const Rect*> byTop;
  byTop.reserve(in.size());
  for (const Rect& r : in) byTop.push_back(&r);
  std::sort(byTop.begin(), byTop.end(), [](const Rect* a, const Rect* b) { return a->top < b->top; });
  std::vector<const Rect*> active;
  std::vector<std::pair<int, int>> spans;
  out->clear();
  std::size_t next = 0, lastBand = 0, lastBandSize = 0;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const int top = edges[e], bottom = edges[e + 1];
    active.erase(std::remove_if(active.begin(), active.end(), [&](const Rect* r) { return r->bottom <= top; }),
                 active.end());
    for (; next < byTop.size() && byTop[next]->top == top; ++next) active.push_back(byTop[next]);
    spans.clear();
    for (const Rect* r : active) spans.emplace_back(r->left, r->right);
    if (spans.empty()) continue;
    std::sort(spans.begin(), spans.end());
    const std::size_t bandStart = out->size();
    for (const auto& [left, right] : spans) {
      if (out->size() > bandStart && left <= out->back().right + kClipGap)
        out->back().right = std::max(out->back().right, right);
      else
        out->push_back(Rect{left, top, right, bottom});
    }
    // A band that continues the one above with the same spans makes it taller.
    const std::size_t size = out->size() - bandStart;
    if (bandStart > 0 && size == lastBandSize && (*out)[lastBand].bottom == top &&
        std::equal(out->begin() + bandStart, out->end(), out->begin() + lastBand,
                   [](const Rect& a, const Rect& b) { return a.left == b.left && a.right == b.right; })) {
      out->resize(bandStart);
      for (std::size_t i = lastBand; i < bandStart; ++i) (*out)[i].bottom = bottom;
      continue;
    }
    lastBand = bandStart;
    lastBandSize = size;
  }
}

}  // namespace

void X11Display::Present(WindowId id, const PixelView& source, int sourceX, int sourceY, int width, int height,
                         int targetX, int targetY) {
  const Rect rect{sourceX, sourceY, sourceX + width, sourceY + height};
  PresentRects(id, source, &rect, 1, targetX - sourceX, targetY - sourceY);
}

// Each rectangle is converted into its own place of a window-sized image,
// which so keeps what was last shown in every pixel; once all of it has
// been shown, many small rectangles go to the server as fewer larger ones.
//
// No round trip waits for the server to have read a shared image before it
// is written again: every pixel written here lies in a rectangle put in the
// same call, so a put that the server carries out late can only show pixels
// of this present early, which this present's own put then shows again.
// The window ends up the same, and a tick costs one wakeup fewer.
void X11Display::PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                              int targetY) {
  WindowState* w = Find(id);
  if (!w || count <= 0) return;
  if (!EnsureImage(*w, w->width, w->height)) return;
  auto* pixels = reinterpret_cast<std::uint8_t*>(w->image->data);
  const std::ptrdiff_t pitch = w->image->bytes_per_line;
  converted_.clear();
  for (int i = 0; i < count; ++i) {
    int sourceX, sourceY, x, y, width, height;
    if (!ClipPresentRect(rects[i], targetX, targetY, w->width, w->height, &sourceX, &sourceY, &x, &y, &width, &height))
      continue;
    ConvertRows(source, sourceX, sourceY, width, height,
                reinterpret_cast<std::uint32_t*>(pixels + y * pitch + 4 * static_cast<std::ptrdiff_t>(x)), pitch);
    converted_.push_back(Rect{x, y, x + width, y + height});
    if (width == w->width && height == w->height) w->imageShown = true;
  }
  if (converted_.empty()) return;
  if (w->imageShown && converted_.size() > 1 && w->shmAttached) {
    // The image holds what the window shows: one put of the rectangles'
    // bounds, clipped to them, copies just those pixels with one request.
    UnionInBands(converted_, &joined_);
    clip_.clear();
    Rect bounds = joined_.front();
    for (const Rect& r : joined_) {
      clip_.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                 static_cast<unsigned short>(r.right - r.left),
                                 static_cast<unsigned short>(r.bottom - r.top)});
      bounds.left = std::min(bounds.left, r.left);
      bounds.right = std::max(bounds.right, r.right);
      bounds.bottom = r.bottom;
    }
    if (!w->clippedGc) w->clippedGc = XCreateGC(d_, static_cast<Window>(id), 0, nullptr);
    XSetClipRectangles(d_, w->clippedGc, 0, 0, clip_.data(), static_cast<int>(clip_.size()), YXBanded);
    XShmPutImage(d_, static_cast<Window>(id), w->clippedGc, w->image, bounds.left, bounds.top, bounds.left,
                 bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, False);
  } else {
    const std::vector<Rect>* puts = &converted_;
    if (w->imageShown && converted_.size() > 1) {
      JoinIntoBands(converted_, &joined_);
      puts = &joined_;
    }
    GC gc = DefaultGC(d_, screen_);
    for (const Rect& r : *puts) {
      if (w->shmAttached)
        XShmPutImage(d_, static_cast<Window>(id), gc, w->image, r.left, r.top, r.left, r.top, r.right - r.left,
                     r.bottom - r.top, False);
      else
        XPutImage(d_, static_cast<Window>(id), gc, w->image, r.left, r.top, r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    }
  }
  XFlush(d_);
  MarkLook(&quietLook_);  // the flush took in what had arrived
}

void X11Display::ReleaseImage(WindowState& w) {
  if (w.clippedGc) {
    XFreeGC(d_, w.clippedGc);
    w.clippedGc = nullptr;
  }
  if (!w.image) return;
  if (w.shmAttached) {
    XShmDetach(d_, &w.shmInfo);
    XSync(d_, False);
    shmdt(w.shmInfo.shmaddr);
    w.image->data = nullptr;
    w.shmAttached = false;
  }
  XDestroyImage(w.image);
  w.image = nullptr;
}

// A shared-memory image of the size, attached to the server; false when a
// step fails, each undone. A segment that cannot be made or mapped is said
// on stderr; a server that cannot attach it (a remote display) is not.
bool X11Display::MakeSharedImage(WindowState& w, int width, int height) {
  XImage* image = XShmCreateImage(d_, visual_, depth_, ZPixmap, nullptr, &w.shmInfo, width, height);
  if (!image) return false;
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
  w.shmInfo.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (w.shmInfo.shmid < 0) {
    std::fprintf(stderr, "%s: no shared memory for the window (%s): drawing without it\n",
                 program_invocation_short_name, std::strerror(errno));
    XDestroyImage(image);
    return false;
  }
  void* address = shmat(w.shmInfo.shmid, nullptr, 0);
  // The segment goes as soon as nobody has it attached.
  const int mapError = errno;
  shmctl(w.shmInfo.shmid, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) {
    std::fprintf(stderr, "%s: cannot map shared memory for the window (%s): drawing without it\n",
                 program_invocation_short_name, std::strerror(mapError));
    XDestroyImage(image);
    return false;
  }
  w.shmInfo.shmaddr = image->data = static_cast<char*>(address);
  w.shmInfo.readOnly = False;
  ScopedErrorTrap trap(d_);
  if (!XShmAttach(d_, &w.shmInfo) || trap.Failed()) {
    shmdt(address);
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  w.image = image;
  w.shmAttached = true;
  return true;
}

// A 32-bit image at least as large as the rectangle: shared memory when the
// server offers it, a plain client buffer otherwise.
bool X11Display::EnsureImage(WindowState& w, int width, int height) {
  if (w.image && w.image->width >= width && w.image->height >= height) return true;
  int iw = std::max(width, w.image ? w.image->width : 0);
  int ih = std::max(height, w.image ? w.image->height : 0);
  ReleaseImage(w);
  w.imageShown = false;
  if (depth_ < 24) return false;
  if (shm_) {
    if (MakeSharedImage(w, iw, ih)) return true;
    shm_ = false;  // plain images from now on
  }
  char* data = static_cast<char*>(std::malloc(static_cast<size_t>(iw) * ih * 4));
  if (!data) return false;
  w.image = XCreateImage(d_, visual_, depth_, ZPixmap, 0, data, iw, ih, 32, iw * 4);
  if (!w.image) {
    std::free(data);
    return false;
  }
  return true;
}

}  // namespace platform
