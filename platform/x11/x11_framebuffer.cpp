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

// The union of rectangles as rectangles in bands of rows, each band's
// sorted left to right and none overlapping (the order X calls YXBanded).
// Rectangles that touch or overlap in a band are taken as one.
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
      if (out->size() > bandStart && left <= out->back().right)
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

// Pixels go to the server through a staging image of the window's width
// and a few of its rows (about a megabyte), not through one of the whole
// window. The rectangles of a present are gathered into boxes: bands of
// kBandRows rows, in which those less than kJoinGap apart share one box
// (every request costs the server about as much as copying a few thousand
// pixels). The boxes are packed into the staging image in rows of boxes,
// the rectangles' pixels converted into their boxes' places, and each box
// goes with one put, clipped to the rectangles: only their pixels reach
// the window, never the rest of a box.
//
// The boxes of one present follow those of the last in the staging image,
// which they fill round and round. A shared image is written again only
// once the server has read it: a round trip each time the filling starts
// again from the top, a present or so after the puts it waits for, when
// the server has long done with them and the round trip does not wait.
// (Plain images are copied into the request at once.)
constexpr int kBandRows = 32;
constexpr int kJoinGap = 128;
constexpr int kStagePixels = 1 << 18;

void X11Display::PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                              int targetY) {
  WindowState* w = Find(id);
  if (!w || count <= 0) return;
  pieces_.clear();
  converted_.clear();
  for (int i = 0; i < count; ++i) {
    int sourceX, sourceY, x, y, width, height;
    if (!ClipPresentRect(rects[i], targetX, targetY, w->width, w->height, &sourceX, &sourceY, &x, &y, &width, &height))
      continue;
    pieces_.push_back(Piece{Rect{x, y, x + width, y + height}, sourceX - x, sourceY - y});
    converted_.push_back(pieces_.back().rect);
  }
  if (pieces_.empty()) return;
  const int rows = std::min(std::max(kStagePixels / std::max(w->width, 1), kBandRows), std::max(w->height, 1));
  if (!EnsureImage(*w, w->width, rows)) return;
  auto* pixels = reinterpret_cast<std::uint8_t*>(w->image->data);
  const std::ptrdiff_t pitch = w->image->bytes_per_line;
  GC gc = DefaultGC(d_, screen_);
  if (pieces_.size() > 1) {
    UnionInBands(converted_, &joined_);
    clip_.clear();
    for (const Rect& r : joined_)
      clip_.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                 static_cast<unsigned short>(r.right - r.left),
                                 static_cast<unsigned short>(r.bottom - r.top)});
    if (!w->clippedGc) w->clippedGc = XCreateGC(d_, static_cast<Window>(id), 0, nullptr);
    XSetClipRectangles(d_, w->clippedGc, 0, 0, clip_.data(), static_cast<int>(clip_.size()), YXBanded);
    gc = w->clippedGc;
  }
  JoinIntoBands(converted_, kBandRows, kJoinGap, &joined_);
  // The boxes come band by band: the pieces, taken by their tops, are
  // looked at only while they reach into the band.
  std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) { return a.rect.top < b.rect.top; });
  std::size_t nextPiece = 0;
  int band = -1;
  inBand_.clear();
  // The next box's place in the staging image: along a row of boxes as
  // tall as the tallest of them.
  int& shelfX = w->shelfX;
  int& shelfY = w->shelfY;
  int& shelfHeight = w->shelfHeight;
  for (const Rect& box : joined_) {
    if (box.top / kBandRows != band) {
      band = box.top / kBandRows;
      const int bandTop = band * kBandRows, bandBottom = bandTop + kBandRows;
      inBand_.erase(std::remove_if(inBand_.begin(), inBand_.end(),
                                   [&](std::size_t i) { return pieces_[i].rect.bottom <= bandTop; }),
                    inBand_.end());
      for (; nextPiece < pieces_.size() && pieces_[nextPiece].rect.top < bandBottom; ++nextPiece)
        if (pieces_[nextPiece].rect.bottom > bandTop) inBand_.push_back(nextPiece);
    }
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    if (shelfX + bw > w->width) {
      shelfX = 0;
      shelfY += shelfHeight;
      shelfHeight = 0;
    }
    if (shelfY + bh > rows) {
      shelfX = shelfY = 0;
      shelfHeight = 0;
      if (w->putPending) {
        XSync(d_, False);
        w->putPending = false;
      }
    }
    for (std::size_t i : inBand_) {
      const Piece& p = pieces_[i];
      const Rect part{std::max(p.rect.left, box.left), std::max(p.rect.top, box.top), std::min(p.rect.right, box.right),
                      std::min(p.rect.bottom, box.bottom)};
      if (part.left >= part.right || part.top >= part.bottom) continue;
      auto* at = pixels + (shelfY + part.top - box.top) * pitch + 4 * std::ptrdiff_t{shelfX + part.left - box.left};
      ConvertRows(source, part.left + p.dx, part.top + p.dy, part.right - part.left, part.bottom - part.top,
                  reinterpret_cast<std::uint32_t*>(at), pitch);
    }
    if (w->shmAttached) {
      XShmPutImage(d_, static_cast<Window>(id), gc, w->image, shelfX, shelfY, box.left, box.top, bw, bh, False);
      w->putPending = true;
    } else {
      XPutImage(d_, static_cast<Window>(id), gc, w->image, shelfX, shelfY, box.left, box.top, bw, bh);
    }
    shelfX += bw;
    shelfHeight = std::max(shelfHeight, bh);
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
    w.putPending = false;
    shmdt(w.shmInfo.shmaddr);
    w.image->data = nullptr;
    w.shmAttached = false;
  }
  XDestroyImage(w.image);
  w.image = nullptr;
  w.shelfX = w.shelfY = w.shelfHeight = 0;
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
