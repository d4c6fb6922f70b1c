// Comparisons and set-ups the test suites share.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "framework/bitmap.h"
#include "platform/headless/headless_display.h"
#include "tests/support/ppm.h"

// Every pixel of the bitmap equals the image's; a failure names the first that differs.
inline void ExpectSamePixels(const OBitmap& b, const PpmImage& expected) {
  ASSERT_EQ(b.Width(), expected.width);
  ASSERT_EQ(b.Height(), expected.height);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.PixelAt(x, y) != static_cast<int>(expected.pixels[static_cast<std::size_t>(y) * b.Width() + x]))
        FAIL() << "first differing pixel (" << x << ", " << y << ")";
}

// A fresh headless display as the programs' default; the caller may drive it.
inline platform::HeadlessDisplay* UseFreshHeadlessDisplay(int width, int height) {
  auto display = std::make_unique<platform::HeadlessDisplay>(width, height);
  platform::HeadlessDisplay* raw = display.get();
  platform::SetDefaultDisplay(std::move(display));
  return raw;
}
