// The X11 backend: reading the CLIPBOARD selection as Latin-1 text.
#include "platform/x11/x11_backend.h"

#include <X11/Xatom.h>
#include <poll.h>

namespace platform {
namespace {

// With `utf8` false the bytes pass unchanged; otherwise a character that Latin-1 lacks becomes
// '?'.
std::string Utf8ToLatin1(const char* s, unsigned long n, bool utf8) {
  std::string out;
  for (unsigned long i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!utf8 || c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c & 0xE0) == 0xC0 && i + 1 < n) {
      // Five bits of the lead byte, six of the next: C3 A9 gives (3 << 6) | 0x29 = 0xE9, the same
      // number in Latin-1.
      unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      out.push_back(code < 256 ? static_cast<char>(code) : '?');
      ++i;
    } else {
      while (i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
      // The continuation bytes are already skipped, so a three- or four-byte character leaves a
      // single '?'.
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace

bool X11Display::ClipboardText(std::string* text) {
  // An owner that offers no UTF-8 text may still offer Latin-1.
  for (Atom target : {utf8_, static_cast<Atom>(XA_STRING)})
    if (ClipboardTextAs(target, text)) return true;
  return false;
}

bool X11Display::ClipboardTextAs(Atom target, std::string* text) {
  if (windows_.empty()) return false;
  // The owner answers through a property on a window of ours; any one serves.
  Window requestor = static_cast<Window>(windows_.begin()->first);
  if (XGetSelectionOwner(d_, clipboard_) == None) return false;
  XConvertSelection(d_, clipboard_, target, selectionTarget_, requestor, CurrentTime);
  XFlush(d_);
  // Wait a bounded time for the owner's answer, keeping every other event.
  std::uint32_t start = MonotonicMilliseconds();
  // The signed difference stays right when the millisecond counter wraps.
  while (static_cast<std::int32_t>(MonotonicMilliseconds() - start) < 500) {
    XEvent xe;
    if (XCheckTypedWindowEvent(d_, requestor, SelectionNotify, &xe)) {
      // The owner refused this target; ClipboardText goes on to the next, if any.
      if (xe.xselection.property == None) return false;
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      // Reads at most 1 << 20 four-byte units (4 MiB); True deletes the property once it is read
      // to its end.
      XGetWindowProperty(d_, requestor, selectionTarget_, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                         &after, &data);
      if (!data) return false;
      *text = Utf8ToLatin1(reinterpret_cast<const char*>(data), count, type == utf8_);
      XFree(data);
      return true;
    }
    pollfd fd = {ConnectionNumber(d_), POLLIN, 0};
    // Sleeps 10 ms at most, so the deadline is checked even when nothing arrives.
    poll(&fd, 1, 10);
  }
  return false;
}

}  // namespace platform
