// Comparisons and set-ups the test suites share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <memory>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "tests/support/ppm.h"

// Where a failed comparison leaves its two pictures, for a person to look
// at: the build's test-failures folder, named by the test. What it says of
// them, to go with the failure.
inline std::string SaveComparedPictures(const OBitmap& b, const PpmImage& expected) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "comparison";
  for (char& c : name)
    if (c == '/') c = '_';
  const std::string folder = std::string(VELLORIA_BIN_DIR) + "/../test-failures";
  const std::string actual = folder + "/" + name + "-actual.ppm", wanted = folder + "/" + name + "-expected.ppm";
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(b.Width()) * b.Height());
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) pixels.push_back(static_cast<std::uint32_t>(b.PixelAt(x, y)));
  const bool saved = platform::MakeDirectories(folder) &&
                     platform::WritePpm(actual, b.Width(), b.Height(), pixels.data()) &&
                     platform::WritePpm(wanted, expected.width, expected.height, expected.pixels.data());
  return saved ? "the pictures are saved as " + actual + " and " + wanted
               : "the pictures could not be saved in " + folder;
}

// Every channel of every pixel of the bitmap within `tolerance` of the
// image's (0: the same pixels). A failure names the first pixel off, with
// both colours, and saves both pictures (SaveComparedPictures).
inline void ExpectSamePixels(const OBitmap& b, const PpmImage& expected, int tolerance = 0) {
  const bool sameSize = b.Width() == expected.width && b.Height() == expected.height;
  const std::string saved = sameSize ? std::string() : SaveComparedPictures(b, expected);
  ASSERT_EQ(b.Width(), expected.width) << saved;
  ASSERT_EQ(b.Height(), expected.height) << saved;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const auto got = static_cast<std::uint32_t>(b.PixelAt(x, y));
      const std::uint32_t want = expected.At(x, y);
      if (ChannelDistance(got, want) > tolerance)
        FAIL() << (tolerance ? "first pixel off by more than " + std::to_string(tolerance)
                             : std::string("first differing pixel"))
               << " (" << x << ", " << y << "): " << std::hex << std::setfill('0') << std::setw(6) << got << ", not "
               << std::setw(6) << want << "; " << SaveComparedPictures(b, expected);
    }
}

// A fresh headless display as the programs' default; the caller may drive it.
inline platform::HeadlessDisplay* UseFreshHeadlessDisplay(int width, int height) {
  auto display = std::make_unique<platform::HeadlessDisplay>(width, height);
  platform::HeadlessDisplay* raw = display.get();
  platform::SetDefaultDisplay(std::move(display));
  return raw;
}
