// Lays out and draws arbitrary marked-up text at arbitrary view widths. The
// input: two bytes of signed width, one byte of starting mode, then the text.
// Pictures come from two small files in a folder of the fuzzer's own ("/"
// in the text becomes "x", so registrations open nothing else).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/clip_writer.h"
#include "setup/richtext/scroll_text.h"
#include "tests/fuzz/scratch.h"

// Text measured without fonts: a fixed advance per character, in step with
// the point size.
void OBitmap::DrawText(const char*, int, int) {}
bool OBitmap::TextExtent(const char* text, int* width, int* height) {
  const int size = std::clamp(textStyle.pointSize, 1, 200);
  *width = static_cast<int>(std::min<std::size_t>(std::strlen(text), 100000)) * size * 6 / 10;
  *height = size + 2;
  return true;
}

namespace {

// The pictures' folder, and the folder to return to: libFuzzer itself
// works with paths relative to where it started.
std::string pictures, started;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char here[4096];
  started = getcwd(here, sizeof here) ? here : ".";
  pictures = FuzzScratchPath("pictures");
  mkdir(pictures.c_str(), 0777);
  OBitmap picture;
  picture.Create(30, 20, 0x00FF00);
  OClipWriter writer;
  writer.AddRawImage(picture, false);
  writer.Save(pictures + "/p.clp");
  writer.Save(pictures + "/q.jpg");  // not a JPEG: registers the red square
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int width = static_cast<std::int16_t>(data[0] | (data[1] << 8)) / 64;
  const int mode = data[2] % 6;
  std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::replace(text.begin(), text.end(), '/', 'x');
  TextStyle style;
  if (chdir(pictures.c_str()) != 0) return 0;
  AScrollText view(&style, 0, 0, width, 64, "", mode, data[2] & 8, 0x808080);
  view.Layout(text, mode);
  view.Render();
  view.Layout(text + "\n" + text, (mode + 1) % 6);
  if (chdir(started.c_str()) != 0) std::abort();
  return 0;
}
