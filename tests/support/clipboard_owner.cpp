/*
 * Forks a child that takes the CLIPBOARD selection and then answers requests for it in an endless
 * loop, so the caller has to end that process. A pipe carries one byte back once ownership is
 * confirmed, and the parent blocks until that byte or end of file arrives.
 */
#include "tests/support/clipboard_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

int StartLatin1ClipboardOwner(const std::string& text) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const int pid = fork();
  if (pid != 0) {
    // Without this close the parent would hold a write end itself, and a child that exits early
    // would leave the read below waiting forever.
    close(ready[1]);
    char byte = 0;
    const bool owns = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return owns ? pid : -1;
  }
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(1);
  const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  XSetSelectionOwner(d, clipboard, owner, CurrentTime);
  XSync(d, False);
  if (XGetSelectionOwner(d, clipboard) != owner || write(ready[1], "r", 1) != 1) _exit(1);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    XSelectionEvent answer = {};
    answer.type = SelectionNotify;
    answer.requestor = r.requestor;
    answer.selection = r.selection;
    answer.target = r.target;
    answer.time = r.time;
    // None tells the requestor that the conversion was refused.
    answer.property = None;
    if (r.target == XA_STRING) {
      XChangeProperty(d, r.requestor, r.property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
      answer.property = r.property;
    }
    XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
    XFlush(d);
  }
}
