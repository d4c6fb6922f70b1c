// Text through GDI: a font made with CreateFontA, antialiased, drawn with
// TextOutA into a DIB section and copied into the caller's pixels.
#include "platform/font.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Measures text and draws it into the caller's 24-bit pixels through GDI. Font::Open makes a font
// and a memory DC and hands both to a GdiFont, which keeps the font selected as long as it lives,
// so Measure and Draw work with the same one. Draw renders into a temporary bitmap sized by
// Measure, then copies back the part inside the view.
COLORREF ToColorRef(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

class GdiFont : public Font {
 public:
  GdiFont(HFONT font, HDC dc) : font_(font), dc_(dc) { previous_ = SelectObject(dc_, font_); }
  ~GdiFont() override {
    // A font still selected into a DC cannot be deleted properly, so the old one goes back first.
    SelectObject(dc_, previous_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }

  void Measure(const char* text, int length, int* width, int* height) override {
    SIZE size = {};
    if (length > 0) GetTextExtentPoint32A(dc_, text, length, &size);
    // Empty text has no width but still gets the height of a line.
    if (length <= 0 || size.cy == 0) {
      TEXTMETRICA metrics = {};
      GetTextMetricsA(dc_, &metrics);
      size.cy = metrics.tmHeight;
    }
    *width = size.cx;
    *height = size.cy;
  }

  void Draw(const char* text, int length, std::uint32_t textColor, std::uint32_t backColor, const PixelView& target,
            int x, int y) override {
    int width, height;
    Measure(text, length, &width, &height);
    // The part of the cell that lands inside the view.
    const int x0 = std::max(0, -x), y0 = std::max(0, -y);
    // With width 50, x = -10 and a view 100 wide, columns 10 to 49 are copied; with x = 80,
    // columns 0 to 19.
    const int x1 = std::min(width, target.width - x), y1 = std::min(height, target.height - y);
    if (length <= 0 || x0 >= x1 || y0 >= y1) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP cell = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!cell || !bits) {
      if (cell) DeleteObject(cell);
      return;
    }
    // DIB rows are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
    const std::ptrdiff_t pitch = ((24 * width + 31) & ~31) / 8;
    auto cellRow = [&](int row) { return static_cast<std::uint8_t*>(bits) + row * pitch; };
    auto viewRow = [&](int row) { return target.row0 + (y + row) * target.stride + 3 * (x + x0); };
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 3;
    const bool transparent = backColor == kNoBackground;
    // Without a background the glyphs blend over what the view holds.
    if (transparent)
      for (int r = y0; r < y1; ++r) std::memcpy(cellRow(r) + 3 * x0, viewRow(r), bytes);
    HGDIOBJ previous = SelectObject(dc_, cell);
    SetBkMode(dc_, transparent ? TRANSPARENT : OPAQUE);
    if (!transparent) SetBkColor(dc_, ToColorRef(backColor));
    SetTextColor(dc_, ToColorRef(textColor));
    TextOutA(dc_, 0, 0, text, length);
    // GDI may batch its drawing, so it must finish before the bitmap's bits are read directly.
    GdiFlush();
    SelectObject(dc_, previous);
    for (int r = y0; r < y1; ++r) std::memcpy(viewRow(r), cellRow(r) + 3 * x0, bytes);
    DeleteObject(cell);
  }

 private:
  HFONT font_;
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace

std::unique_ptr<Font> Font::Open(const FontSpec& wanted) {
  // The negative height asks for the height of the characters, not of the line cell.
  HFONT font = CreateFontA(-wanted.pixelHeight, 0, 0, 0, wanted.bold ? FW_BOLD : FW_NORMAL, wanted.italic,
                           wanted.underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, wanted.family.c_str());
  if (!font) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    // GdiFont owns the font only once it is constructed, so this path must delete it.
    DeleteObject(font);
    return nullptr;
  }
  return std::make_unique<GdiFont>(font, dc);
}

}  // namespace platform
