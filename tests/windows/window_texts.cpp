// window_texts TITLE: the visible windows inside the first visible top-level
// window whose title starts with TITLE (an installer's caption changes from
// page to page), one line each: class, screen rectangle, a check box's state and
// text ("Button 410,520 75x23 - Next >"). What the installer's pages show,
// read through the system rather than from its pixels.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  char out[1024] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  if (!IsWindowVisible(child)) return TRUE;
  wchar_t name[64] = L"", text[512] = L"";
  GetClassNameW(child, name, 64);
  GetWindowTextW(child, text, 512);
  RECT r{};
  GetWindowRect(child, &r);
  const char* check = "-";
  const LONG style = GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK;
  if (!lstrcmpiW(name, L"Button") && (style == BS_CHECKBOX || style == BS_AUTOCHECKBOX))
    check = SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "[x]" : "[ ]";
  std::printf("%s %ld,%ld %ldx%ld %s %s\n", Utf8(name).c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
              check, Utf8(text).c_str());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_texts TITLE\n");
    return 2;
  }
  struct Search {
    wchar_t title[256] = L"";
    HWND found = nullptr;
  } search;
  MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, search.title, 256);
  EnumWindows(
      [](HWND candidate, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t text[256] = L"";
        GetWindowTextW(candidate, text, 256);
        if (!IsWindowVisible(candidate) || wcsncmp(text, s->title, wcslen(s->title))) return TRUE;
        s->found = candidate;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  HWND window = search.found;
  if (!window) return 1;
  EnumChildWindows(window, PrintChild, 0);
  return 0;
}
