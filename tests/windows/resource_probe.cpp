// resource_probe FILE: what the system reads from a program's resources, one
// line each: string 1 (as the Screen Saver dialog loads it), whether icon
// groups 101 and 102 are there, the sides of group 103's icons, and the
// bytes of type 255's entry 1.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: resource_probe FILE\n");
    return 2;
  }
  HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) {
    std::fprintf(stderr, "resource_probe: cannot open %s\n", argv[1]);
    return 1;
  }
  wchar_t text[256] = L"";
  const int length = LoadStringW(module, 1, text, 256);
  std::printf("string 1: ");
  for (int i = 0; i < length; ++i) std::printf(text[i] < 128 ? "%c" : "\\u%04x", static_cast<unsigned>(text[i]));
  std::printf("\n");
  std::printf("icon group 101: %s\n", FindResourceA(module, MAKEINTRESOURCEA(101), RT_GROUP_ICON) ? "yes" : "no");
  std::printf("icon group 102: %s\n", FindResourceA(module, MAKEINTRESOURCEA(102), RT_GROUP_ICON) ? "yes" : "no");
  // An installer's icon (NSIS keeps it as group 103): the sides of its images.
  std::printf("icon group 103 sides:");
  if (HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(103), RT_GROUP_ICON)) {
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, group)));
    const int count = bytes && SizeofResource(module, group) >= 6 ? bytes[4] | bytes[5] << 8 : 0;
    for (int i = 0; i < count && 6u + 14u * (i + 1) <= SizeofResource(module, group); ++i)
      std::printf(" %d", bytes[6 + 14 * i] ? bytes[6 + 14 * i] : 256);
  }
  std::printf("\n");
  std::printf("type 255:");
  if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(255))) {
    const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    for (DWORD i = 0; bytes && i < SizeofResource(module, found); ++i) std::printf(" %02x", bytes[i]);
  }
  std::printf("\n");
  FreeLibrary(module);
  return 0;
}
