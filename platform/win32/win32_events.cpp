// The Win32 backend: the thread's message queue, a real WM_TIMER, quitting and
// console breaks.
#include "platform/win32/win32_backend.h"

#include "platform/win32/win32_process.h"

namespace platform {
namespace {

// Set by QuitOnTerminateSignal and read by OnConsoleBreak, which the system runs on a thread of
// its own.
DWORD g_mainThread = 0;

// PostQuitMessage would reach only the handler's own thread, so WM_QUIT is posted by thread id.
// Its zero wParam becomes the Quit event's code. TRUE keeps the default handler, which ends the
// process, from running on Ctrl+C.
BOOL WINAPI OnConsoleBreak(DWORD) {
  PostThreadMessageA(g_mainThread, WM_QUIT, 0, 0);
  return TRUE;
}

}  // namespace

void Win32Display::SetTimer(WindowId id, int periodMs) {
  if (Find(id)) ::SetTimer(ToHwnd(id), 1, static_cast<UINT>(periodMs), nullptr);
}

bool Win32Display::PeekEvent(Event* event) {
  MSG msg;
  // Dispatching runs Handle, which may queue no event or several. The loop pumps until one is
  // there or the messages run out, and older events go out before new messages are read.
  while (queued_.empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT belongs to no window, so dispatching it would lose it.
    if (msg.message == WM_QUIT) {
      *event = Event{EventKind::Quit};
      event->code = static_cast<int>(msg.wParam);
      return true;
    }
    // Posts the WM_CHAR for a key press, so the KeyDown event comes before its Char.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (queued_.empty()) return false;
  *event = queued_.front();
  queued_.pop_front();
  return true;
}

void Win32Display::WaitEvent() {
  // The messages behind queued events are already off the thread's queue, so waiting here could
  // sleep with events undelivered.
  if (!queued_.empty()) return;
  if (wakeOnChildEnd_)
    WaitEventFor(static_cast<int>(INFINITE));
  else
    WaitMessage();
}

void Win32Display::WaitEventFor(int ms) {
  if (!queued_.empty()) return;
  // The processes we started wake the wait when they end, if asked for.
  std::vector<HANDLE> children;
  if (wakeOnChildEnd_) children = StartedChildProcesses();
  // The call takes at most 63 handles beside the message queue: of 70 children, the first 63 can
  // wake it.
  if (children.size() > MAXIMUM_WAIT_OBJECTS - 1) children.resize(MAXIMUM_WAIT_OBJECTS - 1);
  // MWMO_INPUTAVAILABLE also returns for input an earlier peek saw but left in the queue. INFINITE
  // arrives from WaitEvent as -1 and turns back into 0xFFFFFFFF here.
  MsgWaitForMultipleObjectsEx(static_cast<DWORD>(children.size()), children.empty() ? nullptr : children.data(),
                              static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  // The input hooks are called as sent messages: the input that woke the
  // wait is known (AnyInputDown) when it returns.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// A posted WM_QUIT needs nothing here; Ctrl+C on a console becomes one.
void Win32Display::QuitOnTerminateSignal() {
  // Stored before the handler is installed, as a break may come at once. Call this on the thread
  // that pumps messages.
  g_mainThread = GetCurrentThreadId();
  SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
}

LRESULT Win32Display::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Tested before the lookup, so a window outside windows_ can report it too.
  if (message == WM_DISPLAYCHANGE) {
    QueueMonitorsChanged();
    return 0;
  }
  const WindowId id = ToId(window);
  WindowState* w = Find(id);
  if (!w) return DefWindowProcA(window, message, wParam, lParam);
  Event e{EventKind::Nothing, id};
  switch (message) {
    // BeginPaint and EndPaint validate the window; without them WM_PAINT would keep coming. The
    // drawing is left to whoever takes the event.
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      e.kind = EventKind::Paint;
      break;
    }
    case WM_SIZE:
      e.kind = EventKind::Size;
      e.x = LOWORD(lParam);
      e.y = HIWORD(lParam);
      break;
    case WM_CLOSE: e.kind = EventKind::Close; break;
    // The erase leaves w dangling, so nothing after it may use w. The event holds only the id and
    // outlives the entry.
    case WM_DESTROY:
      // Destroyed by someone else (with its parent, say).
      windows_.erase(id);
      if (hooks_.window == id) ReleaseInput();
      e.kind = EventKind::Destroyed;
      break;
    case WM_TIMER: e.kind = EventKind::Timer; break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      e.kind = message == WM_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
      e.key = static_cast<int>(wParam);
      break;
    case WM_CHAR:
      e.kind = EventKind::Char;
      e.ch = static_cast<int>(wParam & 0xFF);
      break;
    case WM_MOUSEMOVE: e.kind = EventKind::MouseMove; break;
    case WM_LBUTTONDOWN: e.kind = EventKind::LeftDown; break;
    case WM_LBUTTONUP: e.kind = EventKind::LeftUp; break;
    case WM_RBUTTONDOWN: e.kind = EventKind::RightDown; break;
    case WM_RBUTTONUP: e.kind = EventKind::RightUp; break;
    case WM_SYSCOMMAND: {
      // No moving, maximising or keyboard menu through the system; Alt+F4 still closes.
      const WPARAM command = wParam & 0xFFF0;
      // The system uses the low four bits itself: dragging the caption sends 0xF012, which masks
      // to 0xF010, SC_MOVE.
      if (command == SC_MOVE || command == SC_MAXIMIZE || command == SC_KEYMENU) return 0;
      return DefWindowProcA(window, message, wParam, lParam);
    }
    // Counts as input but queues no event. The default handling must still run, since it turns
    // Alt+F4 into WM_CLOSE.
    case WM_SYSKEYDOWN: inputSeen_ = true; return DefWindowProcA(window, message, wParam, lParam);
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
  if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP) {
    e.x = LOWORD(lParam);
    e.y = HIWORD(lParam);
  }
  if (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) inputSeen_ = true;
  queued_.push_back(e);
  return 0;
}

LRESULT CALLBACK Win32Display::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Display*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages that come before the display's pointer is stored in the window get the default
  // handling.
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  return self->Handle(window, message, wParam, lParam);
}

}  // namespace platform
