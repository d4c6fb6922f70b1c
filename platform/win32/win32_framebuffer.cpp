// The Win32 backend: presenting pixels with SetDIBitsToDevice, straight from the bottom-up
// 24-bit store where it can.
#include "platform/win32/win32_backend.h"

#include "platform/present_rows.h"

namespace platform {

void Win32Display::Present(WindowId id, const PixelView& source, int sourceX, int sourceY, int width, int height,
                           int targetX, int targetY) {
  if (!Find(id) || width <= 0 || height <= 0 || !source.row0) return;
  HDC dc = GetDC(ToHwnd(id));
  if (!dc) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biCompression = BI_RGB;
  const std::ptrdiff_t pitch = ((24 * source.width + 31) & ~31) / 8;
  const bool inside =
      sourceX >= 0 && sourceY >= 0 && sourceX + width <= source.width && sourceY + height <= source.height;
  if (inside && !source.palette && source.stride == -pitch) {
    // The bottom-up 24-bit store as it is: its last row is the DIB's first.
    info.bmiHeader.biWidth = source.width;
    info.bmiHeader.biHeight = source.height;
    info.bmiHeader.biBitCount = 24;
    const std::uint8_t* bottom = source.row0 + (source.height - 1) * source.stride;
    SetDIBitsToDevice(dc, targetX, targetY, width, height, sourceX, source.height - sourceY - height, 0, source.height,
                      bottom, &info, DIB_RGB_COLORS);
  } else {
    // Any other view (top-down, with a palette, or partly outside): through a 32-bit copy.
    converted_.resize(static_cast<std::size_t>(width) * height);
    ConvertRows(source, sourceX, sourceY, width, height, converted_.data(), static_cast<std::ptrdiff_t>(width) * 4);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    SetDIBitsToDevice(dc, targetX, targetY, width, height, 0, 0, 0, height, converted_.data(), &info, DIB_RGB_COLORS);
  }
  ReleaseDC(ToHwnd(id), dc);
}

void Win32Display::PresentRects(WindowId id, const PixelView& source, const Rect* rects, int count, int targetX,
                                int targetY) {
  int windowWidth, windowHeight;
  ClientSize(id, &windowWidth, &windowHeight);
  for (int i = 0; i < count; ++i) {
    int sourceX, sourceY, x, y, width, height;
    if (ClipPresentRect(rects[i], targetX, targetY, windowWidth, windowHeight, &sourceX, &sourceY, &x, &y, &width,
                        &height))
      Present(id, source, sourceX, sourceY, width, height, x, y);
  }
}

}  // namespace platform
