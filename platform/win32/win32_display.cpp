// The Win32 backend: window classes and windows, the thread's message queue
// with a real WM_TIMER, presents with SetDIBitsToDevice, and the host calls a
// screen-saver loader makes on another program's windows.
#include "platform/platform.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/win32/win32_process.h"

// The interface's member names are also Win32 macros.
#undef CreateWindow
#undef MessageBox

namespace platform {
namespace {

HWND ToHwnd(WindowId id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
WindowId ToId(HWND window) { return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window)); }
COLORREF ToColorRef(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

DWORD g_mainThread = 0;

BOOL WINAPI OnConsoleBreak(DWORD) {
  PostThreadMessageA(g_mainThread, WM_QUIT, 0, 0);
  return TRUE;
}

struct WindowSearch {
  DWORD pid;
  HWND found = nullptr;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->pid || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

class Win32Display : public Display {
 public:
  Win32Display() : instance_(GetModuleHandleA(nullptr)) {}

  ~Win32Display() override {
    // Out of the table first: a destroyed window's WM_DESTROY looks it up.
    const std::map<WindowId, WindowState> windows = std::move(windows_);
    windows_.clear();
    for (const auto& [id, w] : windows)
      if (w.owned) ::DestroyWindow(ToHwnd(id));
  }

  const char* Name() const override { return "win32"; }

  WindowId CreateWindow(const WindowDesc& desc) override {
    if (!RegisterClassFor(desc)) return 0;
    DWORD style, exStyle = 0;
    HWND parent = nullptr;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    int width = desc.width > 0 && desc.height > 0 ? desc.width : CW_USEDEFAULT;
    int height = desc.width > 0 && desc.height > 0 ? desc.height : CW_USEDEFAULT;
    if (desc.parent) {
      // A picture painted into another window (the system's preview).
      style = WS_CHILD | WS_VISIBLE | WS_DISABLED;
      parent = ToHwnd(desc.parent);
      x = y = 0;
    } else if (desc.overrideRedirect) {
      // A screen saver's cover: topmost, over everything.
      style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
      exStyle = WS_EX_TOPMOST;
      x = y = 0;
    } else {
      style = WS_POPUP | WS_OVERLAPPEDWINDOW;
      if (!desc.caption) style &= ~static_cast<DWORD>(WS_CAPTION);
      if (!desc.sizingBorder) style &= ~static_cast<DWORD>(WS_THICKFRAME);
      style |= WS_SYSMENU;
    }
    // A disabled window hands its mouse input on to its parent.
    if (!desc.takesInput) style |= WS_DISABLED;
    HWND window = CreateWindowExA(exStyle, desc.className.c_str(), desc.title.c_str(), style, x, y, width, height,
                                  parent, nullptr, instance_, nullptr);
    if (!window) return 0;
    WindowState& state = windows_[ToId(window)];
    state.owned = true;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (desc.overrideRedirect) SetForegroundWindow(window);
    return ToId(window);
  }

  WindowId AttachWindow(WindowId existing) override {
    if (!IsWindow(ToHwnd(existing))) return 0;
    windows_[existing].owned = false;
    return existing;
  }

  WindowId RootWindowId() override { return ToId(GetDesktopWindow()); }

  void DestroyWindow(WindowId id) override {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    const bool owned = it->second.owned;
    windows_.erase(it);  // first: our own destroy reports nothing
    if (owned) ::DestroyWindow(ToHwnd(id));
  }

  void ShowWindow(WindowId id) override {
    if (!Owned(id)) return;
    ::ShowWindow(ToHwnd(id), SW_SHOW);
    UpdateWindow(ToHwnd(id));
  }

  void MoveWindow(WindowId id, int x, int y, int width, int height) override {
    if (!Owned(id)) return;
    RECT r;
    GetWindowRect(ToHwnd(id), &r);
    if (width <= 0) width = r.right - r.left;
    if (height <= 0) height = r.bottom - r.top;
    ::MoveWindow(ToHwnd(id), x, y, width, height, TRUE);
    ::ShowWindow(ToHwnd(id), SW_SHOW);
  }

  void SetFullScreen(WindowId id) override {
    if (!Owned(id)) return;
    int sw, sh;
    ScreenSize(&sw, &sh);
    SetWindowPos(ToHwnd(id), HWND_TOPMOST, 0, 0, sw, sh, SWP_SHOWWINDOW);
    SetForegroundWindow(ToHwnd(id));
    SetFocus(ToHwnd(id));
  }

  void ClientSize(WindowId id, int* width, int* height) override {
    RECT r = {};
    if (!IsWindow(ToHwnd(id)) || !GetClientRect(ToHwnd(id), &r)) r = RECT{};
    *width = r.right - r.left;
    *height = r.bottom - r.top;
  }

  void Present(WindowId id, const PixelView& source, int sourceX, int sourceY, int width, int height, int targetX,
               int targetY) override {
    if (!Find(id) || width <= 0 || height <= 0 || !source.row0) return;
    HDC dc = GetDC(ToHwnd(id));
    if (!dc) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biCompression = BI_RGB;
    const std::ptrdiff_t pitch = ((24 * source.width + 31) & ~31) / 8;
    const bool inside = sourceX >= 0 && sourceY >= 0 && sourceX + width <= source.width &&
                        sourceY + height <= source.height;
    if (inside && source.stride == -pitch) {
      // The bottom-up 24-bit store as it is: its last row is the DIB's first.
      info.bmiHeader.biWidth = source.width;
      info.bmiHeader.biHeight = source.height;
      info.bmiHeader.biBitCount = 24;
      const std::uint8_t* bottom = source.row0 + (source.height - 1) * source.stride;
      SetDIBitsToDevice(dc, targetX, targetY, width, height, sourceX, source.height - sourceY - height, 0,
                        source.height, bottom, &info, DIB_RGB_COLORS);
    } else {
      // Any other view (top-down, or partly outside): through a 32-bit copy.
      converted_.resize(static_cast<std::size_t>(width) * height);
      ConvertRows(source, sourceX, sourceY, width, height, converted_.data(), static_cast<std::ptrdiff_t>(width) * 4);
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = -height;
      info.bmiHeader.biBitCount = 32;
      SetDIBitsToDevice(dc, targetX, targetY, width, height, 0, 0, 0, height, converted_.data(), &info,
                        DIB_RGB_COLORS);
    }
    ReleaseDC(ToHwnd(id), dc);
  }

  void PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                    int targetY) override {
    int windowWidth, windowHeight;
    ClientSize(id, &windowWidth, &windowHeight);
    for (int i = 0; i < count; ++i) {
      int sourceX, sourceY, x, y, width, height;
      if (ClipPresentRect(rects[i], targetX, targetY, windowWidth, windowHeight, &sourceX, &sourceY, &x, &y, &width,
                          &height))
        Present(id, source, sourceX, sourceY, width, height, x, y);
    }
  }

  void SetTimer(WindowId id, int periodMs) override {
    if (Find(id)) ::SetTimer(ToHwnd(id), 1, static_cast<UINT>(periodMs), nullptr);
  }

  bool PeekEvent(Event* event) override {
    MSG msg;
    while (queued_.empty() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        *event = Event{EventKind::Quit};
        event->code = static_cast<int>(msg.wParam);
        return true;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (queued_.empty()) return false;
    *event = queued_.front();
    queued_.pop_front();
    return true;
  }

  void WaitEvent() override {
    if (!queued_.empty()) return;
    if (wakeOnChildEnd_)
      WaitEventFor(static_cast<int>(INFINITE));
    else
      WaitMessage();
  }

  void WaitEventFor(int ms) override {
    if (!queued_.empty()) return;
    // The processes we started wake the wait when they end, if asked for.
    std::vector<HANDLE> children;
    if (wakeOnChildEnd_) children = RunningChildProcesses();
    if (children.size() > MAXIMUM_WAIT_OBJECTS - 1) children.resize(MAXIMUM_WAIT_OBJECTS - 1);
    MsgWaitForMultipleObjectsEx(static_cast<DWORD>(children.size()), children.empty() ? nullptr : children.data(),
                                static_cast<DWORD>(ms), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }

  void WakeOnChildEnd() override { wakeOnChildEnd_ = true; }

  void PostQuit(int code) override { PostQuitMessage(code); }

  // A posted WM_QUIT needs nothing here; Ctrl+C on a console becomes one.
  void QuitOnTerminateSignal() override {
    g_mainThread = GetCurrentThreadId();
    SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
  }

  void ShowCursor(WindowId, bool show) override {
    // The system keeps a count; we move it by one step at most.
    if (show == cursorShown_) return;
    cursorShown_ = show;
    ::ShowCursor(show ? TRUE : FALSE);
  }

  bool CursorPosition(WindowId id, int* x, int* y) override {
    POINT p;
    if (!GetCursorPos(&p) || !ScreenToClient(ToHwnd(id), &p)) return false;
    *x = p.x;
    *y = p.y;
    return true;
  }

  void ScreenSize(int* width, int* height) override {
    HDC screen = GetDC(nullptr);
    *width = GetDeviceCaps(screen, HORZRES);
    *height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
  }

  // The cover stays on the primary monitor here, as it always has.
  void DesktopSize(int* width, int* height) override { ScreenSize(width, height); }

  int ModifierState() override {
    int bits = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000) bits |= kShift;
    if (GetKeyState(VK_CONTROL) & 0x8000) bits |= kControl;
    if (GetKeyState(VK_MENU) & 0x8000) bits |= kAlt;
    return bits;
  }

  bool ClipboardText(std::string* text) override {
    HWND owner = windows_.empty() ? nullptr : ToHwnd(windows_.begin()->first);
    if (!OpenClipboard(owner)) return false;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_OEMTEXT)) {
      if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
        *text = std::string(chars, strnlen(chars, GlobalSize(data)));
        GlobalUnlock(data);
        found = true;
      }
    }
    CloseClipboard();
    return found;
  }

  void MessageBox(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
  }

  std::uint32_t Milliseconds() override { return timeGetTime(); }

  bool FindTopLevelWindow(const std::string& className, const std::string& title) override {
    return FindWindowA(className.c_str(), title.c_str()) != nullptr;
  }

  WindowId FindProcessWindow(int pid) override {
    // The first visible top-level window of the process's first thread; the
    // thread's hidden helper windows (the input method's) do not count.
    WindowSearch search{static_cast<DWORD>(pid)};
    if (const DWORD thread = PrimaryThreadOf(pid))
      EnumThreadWindows(thread, VisitWindow, reinterpret_cast<LPARAM>(&search));
    else
      EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    return ToId(search.found);
  }

  bool AdoptWindow(WindowId child, WindowId parent) override {
    // SetParent leaves the styles alone: a popup made a child must become a
    // child window itself, or it stays a window of its own under the cover.
    HWND window = ToHwnd(child);
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    SetWindowLongPtrA(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    SetWindowLongPtrA(window, GWL_EXSTYLE, GetWindowLongPtrA(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_TOPMOST));
    if (!SetParent(window, ToHwnd(parent))) {
      SetWindowLongPtrA(window, GWL_STYLE, style);
      return false;
    }
    RECT area;
    GetClientRect(ToHwnd(parent), &area);
    SetWindowPos(window, HWND_TOP, 0, 0, area.right, area.bottom, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    return true;
  }

  void RaiseWindow(WindowId window) override {
    SetWindowPos(ToHwnd(window), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }

  bool GrabInput(WindowId window) override {
    // Windows grabs nothing: input over the adopted window goes to its own
    // thread. The cover takes the focus, and the caller keeps polling
    // (GetAsyncKeyState, the cursor position) as on a system without a grab.
    SetForegroundWindow(ToHwnd(window));
    return false;
  }

  bool WindowExists(WindowId window) override { return IsWindow(ToHwnd(window)) != 0; }

  bool AnyInputDown() override {
    // Every code is read, so that the "pressed since" bits are all cleared.
    bool pressed = inputSeen_;
    inputSeen_ = false;
    for (int key = 1; key <= 254; ++key)
      if (GetAsyncKeyState(key) != 0) pressed = true;
    return pressed;
  }

  bool PointerPosition(int* x, int* y) override {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    *x = p.x;
    *y = p.y;
    return true;
  }

  void SetScreenSaverRunning(bool running) override {
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
  }

  // The keyboard goes with the foreground window here.
  std::uint64_t KeyboardFocus() override { return ToId(GetForegroundWindow()); }
  void RestoreKeyboardFocus(std::uint64_t focus) override {
    HWND window = ToHwnd(focus);
    if (window && IsWindow(window)) SetForegroundWindow(window);
  }

  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowId id = ToId(window);
    WindowState* w = Find(id);
    if (!w) return DefWindowProcA(window, message, wParam, lParam);
    Event e{EventKind::Nothing, id};
    switch (message) {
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
      case WM_DESTROY:
        // Destroyed by someone else (with its parent, say).
        windows_.erase(id);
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
        if (command == SC_MOVE || command == SC_MAXIMIZE || command == SC_KEYMENU) return 0;
        return DefWindowProcA(window, message, wParam, lParam);
      }
      case WM_SYSKEYDOWN:
        inputSeen_ = true;
        return DefWindowProcA(window, message, wParam, lParam);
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

 private:
  struct WindowState {
    bool owned = false;
  };

  WindowState* Find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
  }
  bool Owned(WindowId id) {
    WindowState* w = Find(id);
    return w && w->owned;
  }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32Display*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    return self->Handle(window, message, wParam, lParam);
  }

  // One registration per class name; the first window of a class sets its background.
  bool RegisterClassFor(const WindowDesc& desc) {
    if (registered_.count(desc.className)) return true;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProcedure;
    wc.hInstance = instance_;
    wc.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(101));
    wc.hIconSm = LoadIconA(instance_, MAKEINTRESOURCEA(102));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = CreateSolidBrush(ToColorRef(desc.background));
    wc.lpszClassName = desc.className.c_str();
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      DeleteObject(wc.hbrBackground);
      MessageBox("Can't register window class", "Error");
      return false;
    }
    registered_.insert(desc.className);
    return true;
  }

  HINSTANCE instance_;
  std::map<WindowId, WindowState> windows_;
  std::set<std::string> registered_;
  std::deque<Event> queued_;
  std::vector<std::uint32_t> converted_;
  bool cursorShown_ = true;
  bool inputSeen_ = false;
  bool wakeOnChildEnd_ = false;
};

}  // namespace

std::unique_ptr<Display> CreateWin32Display() { return std::make_unique<Win32Display>(); }

}  // namespace platform
