#include "renderer/date_corner.h"

ORect DrawDateCorner(OBitmap* canvas, const std::string& text, int inkColor, int paperColor) {
  const ORect none{0, 0, 0, 0};
  if (text.empty()) return none;
  // The program-wide style is the settings window's; the renderer borrows
  // it for the one line and leaves it as it was.
  const TextStyle kept = textStyle;
  textStyle.textColor = inkColor;
  textStyle.backColor = paperColor;
  textStyle.styleFlags = 0;
  textStyle.pointSize = 9;
  int width = 0, height = 0;
  ORect covered = none;
  if (canvas->TextExtent(text.c_str(), &width, &height) && width > 0 && height > 0 &&
      width + 2 * kDateCornerMargin <= canvas->Width() && height + 2 * kDateCornerMargin <= canvas->Height()) {
    covered = ORect{canvas->Width() - kDateCornerMargin - width, canvas->Height() - kDateCornerMargin - height,
                    canvas->Width() - kDateCornerMargin, canvas->Height() - kDateCornerMargin};
    canvas->DrawText(text.c_str(), covered.left, covered.top);
    // A pixel more all round: what the glyphs' edges may reach.
    covered = ORect{covered.left - 1, covered.top - 1, covered.right + 1, covered.bottom + 1};
  }
  textStyle = kept;
  return covered;
}
