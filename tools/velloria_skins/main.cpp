// velloria-skins: draws every picture of the settings window and writes
// them as PNG files with one manifest per skin clip, for velloria-clip.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "platform/files.h"
#include "platform/font.h"
#include "renderer/pencil_colors.h"
#include "setup/richtext/scroll_text.h"
#include "setup/window_layout.h"
#include "tools/common/image_io.h"

namespace {

// The manifests spell this same value out as text, so the two have to change together.
constexpr int kKey = 0xFF00FF;  // outside the rounded shapes: see-through
// Also the colour that the outer edges of buttons, fields and boxes fade into, so that they sit on
// the background without a fringe.
constexpr int kPaper = 0xE4D5C2;
constexpr int kPaperLight = 0xF1E8DB;
constexpr int kPaperDark = 0xD6C4AC;
constexpr int kGraphite = 0x3A3633;
constexpr int kAccent = 0x9A5B2A;

int Mix(int a, int b, double t) {
  int out = 0;
  for (int s = 0; s < 24; s += 8) {
    const double v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
    out |= static_cast<int>(std::lround(v)) << s;
  }
  return out;
}

// Pixels outside the bitmap are dropped, so callers may draw over its edges. The bytes of a pixel
// are stored blue, green, red.
void Put(OBitmap& b, int x, int y, int color) {
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return;
  std::uint8_t* p = b.Row(y) + 3 * x;
  p[0] = color & 0xFF;
  p[1] = (color >> 8) & 0xFF;
  p[2] = (color >> 16) & 0xFF;
}

// A rounded rectangle, antialiased against `under` at its edge; `border`
// pixels wide in `line`.
void RoundRect(OBitmap& b, double x0, double y0, double x1, double y1, double r, int fill, int line, double border,
               int under) {
  for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y)
    for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
      // Distances are taken from the pixel's centre, so the first pixel inside a whole-numbered
      // side lies 0.5 from it.
      const double px = x + 0.5, py = y + 0.5;
      // The nearest point of the rectangle shrunk by r on all sides. Beside a straight edge only
      // one coordinate differs from it, and in a corner both do, which makes the arc. The clamp
      // needs r to be no more than half of either side.
      const double cx = std::clamp(px, x0 + r, x1 - r), cy = std::clamp(py, y0 + r, y1 - r);
      const double d = r - std::hypot(px - cx, py - cy);  // inside distance from the edge
      // The added half pixel turns the distance into coverage: 0.5 inside gives 1, fully covered,
      // and a centre right on the edge gives 0.5. Since d is at most r, a border wider than r -
      // 0.5 would keep the pure fill from ever being reached.
      const double edge = std::min({d, px - x0, x1 - px, py - y0, y1 - py}) + 0.5;
      if (edge <= 0) continue;
      // With a border of 1.6 the first pixel (edge 1) is all line, the second (edge 2) is 40% fill
      // and the third (edge 3) is plain fill.
      int c = edge - border >= 1 ? fill : Mix(line, fill, std::clamp(edge - border, 0.0, 1.0));
      // Blends with the colour passed in, not with what the bitmap holds: the key colour would
      // otherwise tint the rim and show as a pink fringe.
      if (edge < 1) c = Mix(under, c, edge);
      Put(b, x, y, c);
    }
}

// Holds the output directory for the drawing functions and reports write failures in one place, so
// that callers only pass a bool on.
class Writer {
 public:
  explicit Writer(std::string dir) : dir_(std::move(dir)) {}
  std::unique_ptr<platform::Font> Font(int pixels, bool bold = false, bool italic = false,
                                       const char* family = "Liberation Sans") {
    platform::FontSpec wanted;
    wanted.family = family;
    wanted.pixelHeight = pixels;
    wanted.bold = bold;
    wanted.italic = italic;
    return platform::Font::Open(wanted);
  }
  // Text with its cell's top-left corner at (x, y), over what is there.
  void Text(OBitmap& b, const std::string& text, int x, int y, int color, platform::Font* font) {
    if (!font) return;
    font->Draw(text.c_str(), static_cast<int>(text.size()), static_cast<std::uint32_t>(color), platform::kNoBackground,
               b.PictureView(), x, y);
  }
  bool Save(const OBitmap& b, const std::string& name) {
    std::string error;
    return SavePng(b, dir_ + "/" + name, &error) || Failed(name, error);
  }
  bool Manifest(const std::string& name, const std::string& text) {
    std::string error;
    return platform::WriteFileReplacing(dir_ + "/" + name, text, &error) || Failed(name, error);
  }

 private:
  // Returns false every time, so that Save and Manifest can chain it with || and report and fail
  // in one expression.
  bool Failed(const std::string& name, const std::string& error) {
    std::fprintf(stderr, "velloria-skins: cannot write %s/%s: %s\n", dir_.c_str(), name.c_str(), error.c_str());
    return false;
  }
  std::string dir_;
};

// Paper with a faint grain and pencil hatching, the way the sketches sit on it.
void Paper(OBitmap& b) {
  // A fixed seed gives the same grain on every run. The unsigned arithmetic wraps around, which
  // the generator relies on.
  std::uint32_t seed = 12345;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      // Taken from the upper bits, as the low bits of such a generator repeat after short cycles.
      // The result is -3 to 3, added alike to the three channels so that the grain changes
      // brightness and hardly the hue.
      const int grain = static_cast<int>((seed >> 16) % 7) - 3;
      int c = kPaper;
      if ((x + 2 * y) % 23 == 0 && (x / 40 + y / 30) % 3 == 0) c = Mix(c, kGraphite, 0.05);
      const int r = std::clamp(((c >> 16) & 0xFF) + grain, 0, 255), g = std::clamp(((c >> 8) & 0xFF) + grain, 0, 255),
                bl = std::clamp((c & 0xFF) + grain, 0, 255);
      Put(b, x, y, (r << 16) | (g << 8) | bl);
    }
}

// A heading set with the rich-text view: bold graphite with a soft shadow on paper.
void Heading(OBitmap& b, const std::string& text, int x, int y) {
  TextStyle style;
  style.textColor = kGraphite;
  style.backColor = kPaper;
  style.styleFlags = TextStyle::kBold;
  style.pointSize = 10;
  std::strcpy(style.faceName, "Liberation Sans");
  AScrollText view(&style, 0, 0, 170, 20, "", LeftNoWrap, true, Mix(kPaper, kGraphite, 0.22));
  view.shadowDx = view.shadowDy = 1;
  // The text is laid out and rendered into the view's own bitmap first; only then is there a
  // picture to copy to (x, y).
  view.Layout(text, LeftNoWrap);
  view.Render();
  b.Draw(view.bitmap, x, y);
}

bool Background(Writer& w) {
  OBitmap b;
  b.Create(kWindowWidth, kWindowHeight, kPaper);
  // The order is that of the layers: the paper covers the whole bitmap, so the band, the captions
  // and the rule have to come after it.
  Paper(b);
  ORect band{0, 0, kWindowWidth, kTitleBandRows};
  b.fillColor = kGraphite;
  b.Fill(&band);
  // One row halfway between graphite and paper softens the lower edge of the band.
  for (int x = 0; x < kWindowWidth; ++x) Put(b, x, kTitleBandRows, Mix(kGraphite, kPaper, 0.5));
  auto title = w.Font(16, true, true, "Liberation Serif");
  auto small = w.Font(11);
  auto label = w.Font(13);
  w.Text(b, "Velloria Grafitel", 14, 4, kPaperLight, title.get());
  w.Text(b, "settings", 160, 8, Mix(kPaperLight, kGraphite, 0.35), small.get());
  // Each bar's two ends are named beside it, on its own row, kEndGap from it.
  constexpr int kEndGap = 6;
  const int hint = Mix(kGraphite, kPaper, 0.4);
  // The left caption is measured so that it can end at the gap before the bar, while the right one
  // simply starts after it. Both are centred on a row as high as a check box.
  auto beside = [&](const std::string& low, const std::string& high, int barY) {
    int tw, th;
    small->Measure(low.c_str(), static_cast<int>(low.size()), &tw, &th);
    w.Text(b, low, kLevelBarX - kEndGap - tw, barY + (kCheckBoxSide - th) / 2, hint, small.get());
    w.Text(b, high, kLevelBarRight + kEndGap, barY + (kCheckBoxSide - th) / 2, hint, small.get());
  };
  Heading(b, "Contrast", kLeftColumnX, kContrastBarY - 1);
  beside("fewer strokes", "darker", kContrastBarY);
  Heading(b, "Drawing speed", kLeftColumnX, kSpeedBarY - 1);
  beside("slower", "faster", kSpeedBarY);
  Heading(b, "Pencil", kLeftColumnX, kPencilHeadingY);
  w.Text(b, "Graphite", kPencilLabelX, PencilBoxY(0), kGraphite, label.get());
  w.Text(b, "One colour", kPencilLabelX, PencilBoxY(1), kGraphite, label.get());
  w.Text(b, "Random colours", kPencilLabelX, PencilBoxY(2), kGraphite, label.get());
  // Below its type's name; short enough to end well before the palette.
  w.Text(b, "a new one each picture", kPencilLabelX, PencilBoxY(2) + kCheckBoxSide, hint, small.get());
  w.Text(b, "Pick the colour for \"One colour\":", kPaletteX, kPaletteCaptionY, Mix(kGraphite, kPaper, 0.25),
         small.get());
  // The photo folder row: the field and the Browse button are controls
  // drawn over this.
  Heading(b, "Photo folder", kFolderFieldX, kBrowseY + 1);
  // The share of graphite swings between 0.15 and 0.35 about every 30 pixels, like the uneven
  // pressure of a pencil.
  for (int x = kRuleInset; x < kWindowWidth - kRuleInset; ++x)
    Put(b, x, kRuleY, Mix(kPaper, kGraphite, 0.25 + 0.1 * std::sin(x * 0.21)));
  // The manifest is written only once the picture it names has been saved.
  return w.Save(b, "mnbck.png") && w.Manifest("mnbck.txt", "image raw mnbck.png\nsequence\nframe 0 0 0 -2\n");
}

// A button's three looks: normal, pressed, pointer over.
bool Button(Writer& w, const std::string& name, const std::string& caption, int width, int height = kBottomRow,
            int textPixels = 13) {
  auto font = w.Font(textPixels, true);
  std::string manifest;
  // Pressing swaps the light and dark colours and moves the caption one pixel right and down; the
  // pointer only tints the paper and thickens the border.
  const struct {
    int fill, line, text;
    double border;
    int shift;
  } looks[3] = {
      {kPaperLight, kGraphite, kGraphite, 1.0, 0},
      {kGraphite, kGraphite, kPaperLight, 1.0, 1},
      {Mix(kPaperLight, kAccent, 0.12), kAccent, kAccent, 2.0, 0},
  };
  for (int i = 0; i < 3; ++i) {
    OBitmap b;
    b.Create(width, height, kKey);
    // The radius follows low buttons down: a height of 18 gives 6, and from 21 up it stays at 7. A
    // third of the height also keeps it below the half that RoundRect needs.
    RoundRect(b, 0, 0, width, height, std::min(7, height / 3), looks[i].fill, looks[i].line, looks[i].border, kPaper);
    int tw, th;
    font->Measure(caption.c_str(), static_cast<int>(caption.size()), &tw, &th);
    // An odd pixel left over goes to the right or the bottom: a caption 41 wide on a button of 80
    // has 19 before it and 20 after.
    w.Text(b, caption, (width - tw) / 2 + looks[i].shift, (height - th) / 2 + looks[i].shift, looks[i].text,
           font.get());
    const std::string png = name + "-" + std::to_string(i) + ".png";
    if (!w.Save(b, png)) return false;
    manifest += "image raw " + png + "\n";
  }
  // One sequence for each look, its number being the place of the picture in the image lines
  // above, so both loops must keep the same order.
  for (int i = 0; i < 3; ++i) manifest += "sequence\nframe 0 0 " + std::to_string(i) + " 0xFF00FF\n";
  return w.Manifest(name + ".txt", manifest);
}

// The text field's three looks: normal, with the keyboard focus, pointer
// over. The field's paper is the colour the settings program writes on.
bool TextField(Writer& w) {
  std::string manifest;
  // Only the frame differs between the looks. The widths in between are drawn as a blend: at 1.3
  // the second pixel is 30% line and 70% fill.
  const struct {
    int line;
    double border;
  } looks[3] = {{Mix(kGraphite, kPaper, 0.3), 1.0}, {kAccent, 1.6}, {Mix(kAccent, kPaper, 0.3), 1.3}};
  for (int i = 0; i < 3; ++i) {
    OBitmap b;
    b.Create(kFolderFieldWidth, kFolderFieldHeight, kKey);
    RoundRect(b, 0, 0, kFolderFieldWidth, kFolderFieldHeight, 4, kPaperLight, looks[i].line, looks[i].border, kPaper);
    const std::string png = "mnedit-" + std::to_string(i) + ".png";
    if (!w.Save(b, png)) return false;
    manifest += "image raw " + png + "\n";
  }
  for (int i = 0; i < 3; ++i) manifest += "sequence\nframe 0 0 " + std::to_string(i) + " 0xFF00FF\n";
  return w.Manifest("mnedit.txt", manifest);
}

// The check box: unchecked, checked, pressed (both), pointer over (both).
bool CheckBox(Writer& w) {
  std::string manifest;
  // The lowest bit says checked and the pair says the state: 0 and 1 are normal, 2 and 3 pressed,
  // 4 and 5 under the pointer. Look 3 is thus checked and pressed.
  for (int look = 0; look < 6; ++look) {
    const bool checked = look % 2 == 1;
    const bool pressed = look == 2 || look == 3;
    const bool over = look >= 4;
    OBitmap b;
    b.Create(kCheckBoxSide, kCheckBoxSide, kKey);
    const int line = over ? kAccent : kGraphite;
    // The half-pixel inset softens the frame: on a straight side the outermost pixel is half line
    // and half paper, and with a border of 1.0 the next is half line and half fill.
    RoundRect(b, 0.5, 0.5, kCheckBoxSide - 0.5, kCheckBoxSide - 0.5, 4, pressed ? kPaperDark : kPaperLight, line,
              over ? 1.6 : 1.0, kPaper);
    // The mark is one solid shape, with line and fill alike, and its rim fades into the fill of
    // the box around it. Its corners are fixed numbers, centred for a side of 16, so another box
    // size needs new ones.
    if (checked)
      RoundRect(b, 4, 4, 12, 12, 2, pressed ? Mix(kGraphite, kPaper, 0.35) : (over ? kAccent : kGraphite),
                pressed ? Mix(kGraphite, kPaper, 0.35) : (over ? kAccent : kGraphite), 0,
                pressed ? kPaperDark : kPaperLight);
    const std::string png = "mnrbt-" + std::to_string(look) + ".png";
    if (!w.Save(b, png)) return false;
    manifest += "image raw " + png + "\n";
  }
  for (int look = 0; look < 6; ++look) manifest += "sequence\nframe 0 0 " + std::to_string(look) + " 0xFF00FF\n";
  return w.Manifest("mnrbt.txt", manifest);
}

// The palette: square colour cells in rows and columns, as the layout has them.
bool Palette(Writer& w) {
  OBitmap b;
  b.Create(kPaletteWidth, kPaletteHeight, kKey);
  RoundRect(b, 0, 0, kPaletteWidth, kPaletteHeight, 6, kPaperDark, Mix(kGraphite, kPaper, 0.3), 1.0, kPaper);
  // Fills the cells that the pencil colours leave over. With fewer than six left the list no
  // longer compiles; with more, the cells without a value turn black.
  const int extra[kPaletteColumns * kPaletteRows - kPencilColorCount] = {0x202020, 0x5A5A5A, 0x7B3F00,
                                                                         0x1F3A5F, 0x2E5E3A, 0x6B2D5C};
  for (int r = 0; r < kPaletteRows; ++r)
    for (int c = 0; c < kPaletteColumns; ++c) {
      // Cells are numbered along the rows, the pencil colours first and the extra ones after them.
      const int i = r * kPaletteColumns + c;
      const int color = i < kPencilColorCount ? kPencilColors[i] : extra[i - kPencilColorCount];
      const int x = kPaletteCellsX + c * kPalettePitch, y = kPaletteCellsY + r * kPalettePitch;
      // A soft shadow in the gap, then the cell itself, square and solid.
      for (int k = 0; k < kPaletteCell; ++k) {
        // The shadow lies one pixel right of and below the cell, so it shows only while the pitch
        // is larger than the cell; otherwise the next cell would paint over it.
        Put(b, x + kPaletteCell, y + 1 + k, Mix(kPaperDark, kGraphite, 0.25));
        Put(b, x + 1 + k, y + kPaletteCell, Mix(kPaperDark, kGraphite, 0.25));
      }
      ORect cell{x, y, x + kPaletteCell, y + kPaletteCell};
      b.fillColor = color;
      b.Fill(&cell);
    }
  return w.Save(b, "mnscbt.png") && w.Manifest("mnscbt.txt", "image raw mnscbt.png\nsequence\nframe 0 0 0 0xFF00FF\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "--version")) {
    std::puts("velloria-skins " VELLORIA_VERSION);
    return 0;
  }
  // The count is tested first, so argv[1] is read only when it is there. Inside, a count of 2 can
  // only mean --help, which is a success on stdout; anything else is a usage error, status 2.
  if (argc != 2 || !std::strcmp(argv[1], "--help")) {
    std::fputs(
        "usage: velloria-skins DIR\n\nDraws the settings window's skins into DIR as PNG files, with a\n"
        "velloria-clip manifest for each clip (mnbck, mnbtex, mngms, mnrbt, mnscbt,\n"
        "mnedit, mnbrws).\n",
        argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  if (!platform::MakeDirectories(argv[1])) {
    std::fprintf(stderr, "velloria-skins: cannot create %s\n", argv[1]);
    return 1;
  }
  Writer w(argv[1]);
  // Stops at the first clip that fails, whose message the writer has already printed; files
  // written before it stay in the directory.
  const bool ok = Background(w) && Button(w, "mnbtex", "Close", kCloseButtonWidth) &&
                  Button(w, "mngms", "Our web page", kWebButtonWidth) && CheckBox(w) && Palette(w) && TextField(w) &&
                  Button(w, "mnbrws", "Browse...", kBrowseWidth, kBrowseHeight, 11);
  return ok ? 0 : 1;
}
