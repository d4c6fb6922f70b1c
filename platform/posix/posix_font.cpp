/*
 * Turns a font request into text painted straight into a buffer of three bytes per pixel.
 * Font::Open has fontconfig pick a font file, loads it through FreeType at the wanted pixel height
 * and hands the face to an object that measures and draws with it. Text is taken byte by byte,
 * each byte being one character code from 0 to 255. Measuring and drawing share the face's single
 * glyph slot, so a glyph must be used before the next is loaded.
 */
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace platform {
namespace {

// Started on first use and kept for the life of the process; a failed start is kept as null too
// and is not tried again.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

struct FaceFile {
  std::string path;
  int index = 0;
};

// Asks fontconfig for the best face of the family; says once on stderr when
// the family itself is not installed and a substitute is used.
bool FindFace(const FontSpec& wanted, FaceFile* out) {
  // Only successes are kept, so a failed search is made anew next time. Bold upright Arial has the
  // key "Arial/bn"; the pixel height is left out because the search does not depend on it.
  static std::map<std::string, FaceFile> cache;
  std::string key = wanted.family + (wanted.bold ? "/b" : "/r") + (wanted.italic ? "i" : "n");
  auto hit = cache.find(key);
  if (hit != cache.end()) {
    *out = hit->second;
    return true;
  }
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted.family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, wanted.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, wanted.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch: they apply the configured aliases and fill in
  // the properties left unset here.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  if (match) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      // The string belongs to the match, so it is copied before FcPatternDestroy frees it.
      out->path = reinterpret_cast<const char*>(file);
      out->index = index;
      found = true;
      static bool warned = false;
      FcChar8* family = nullptr;
      if (!warned && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
          strcasecmp(reinterpret_cast<const char*>(family), wanted.family.c_str()) != 0 &&
          !(wanted.family == "Arial" && strcasecmp(reinterpret_cast<const char*>(family), "Liberation Sans") == 0)) {
        std::fprintf(stderr, "velloria: font \"%s\" not installed, using \"%s\"\n", wanted.family.c_str(),
                     reinterpret_cast<const char*>(family));
        warned = true;
      }
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  if (found) cache[key] = *out;
  return found;
}

class FreeTypeFont : public Font {
 public:
  // Takes ownership of the face, whose size must already be set, as its metrics are read here.
  // They are in 64ths of a pixel and rounded up: an ascender of 800 (12.5 pixels) gives 13, a
  // descender of -200 gives 4.
  FreeTypeFont(FT_Face face, bool underline) : face_(face), underline_(underline) {
    std::fill(std::begin(advances_), std::end(advances_), -1);  // not measured yet
    ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    // Underline values are in font units, which y_scale turns into 64ths of a pixel. A position
    // below the baseline is negative, hence the change of sign.
    int thickness = FT_MulFix(face->underline_thickness, face->size->metrics.y_scale) >> 6;
    underlineThickness_ = std::max(1, thickness);
    underlineOffset_ =
        std::max(1, static_cast<int>(-FT_MulFix(face->underline_position, face->size->metrics.y_scale) >> 6));
  }
  ~FreeTypeFont() override { FT_Done_Face(face_); }

  void Measure(const char* text, int length, int* width, int* height) override {
    int w = 0;
    for (int i = 0; i < length; ++i) w += Advance(static_cast<unsigned char>(text[i]));
    *width = w;
    *height = ascent_ + descent_;
  }

  void Draw(const char* text, int length, std::uint32_t textColor, std::uint32_t backColor, const PixelView& target,
            int x, int y) override {
    int width, height;
    Measure(text, length, &width, &height);
    // A backColor above 0xFFFFFF means no background: the glyphs then blend with the pixels
    // already there.
    if (backColor <= 0xFFFFFF) FillRect(target, x, y, width, height, backColor);
    int penX = x;
    int baseline = y + ascent_;
    for (int i = 0; i < length; ++i) {
      unsigned char ch = static_cast<unsigned char>(text[i]);
      // The pen moves only for a character that loads, which agrees with the width of 0 that
      // Advance gives to one that does not.
      if (FT_Load_Char(face_, ch, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot g = face_->glyph;
        Blend(target, g->bitmap, penX + g->bitmap_left, baseline - g->bitmap_top, textColor);
        penX += static_cast<int>((g->advance.x + 32) >> 6);
      }
    }
    if (underline_) FillRect(target, x, baseline + underlineOffset_, width, underlineThickness_, textColor);
  }

 private:
  int Advance(unsigned char ch) {
    if (advances_[ch] < 0) {
      // Set before loading, so that a character that fails is not tried again.
      advances_[ch] = 0;
      if (FT_Load_Char(face_, ch, FT_LOAD_DEFAULT) == 0)
        advances_[ch] = static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    }
    return advances_[ch];
  }

  static void FillRect(const PixelView& t, int x, int y, int w, int h, std::uint32_t color) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(t.width, x + w), y1 = std::min(t.height, y + h);
    for (int row = y0; row < y1; ++row) {
      std::uint8_t* p = t.row0 + row * t.stride + 3 * x0;
      for (int col = x0; col < x1; ++col, p += 3) {
        // The low byte goes first: 0x112233 is stored as 33, 22, 11 in hexadecimal.
        p[0] = static_cast<std::uint8_t>(color);
        p[1] = static_cast<std::uint8_t>(color >> 8);
        p[2] = static_cast<std::uint8_t>(color >> 16);
      }
    }
  }

  static void Blend(const PixelView& t, const FT_Bitmap& bm, int left, int top, std::uint32_t color) {
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    const int c[3] = {static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                      static_cast<int>((color >> 16) & 0xFF)};
    for (unsigned r = 0; r < bm.rows; ++r) {
      int row = top + static_cast<int>(r);
      if (row < 0 || row >= t.height) continue;
      const unsigned char* a = bm.buffer + r * bm.pitch;
      std::uint8_t* p = t.row0 + row * t.stride;
      for (unsigned col = 0; col < bm.width; ++col) {
        int cx = left + static_cast<int>(col);
        int alpha = a[col];
        if (cx < 0 || cx >= t.width || alpha == 0) continue;
        std::uint8_t* px = p + 3 * cx;
        // A weighted mean, rounded to nearest: 255 over 0 at alpha 128 gives (32640 + 127) / 255 =
        // 128.
        for (int k = 0; k < 3; ++k)
          px[k] = static_cast<std::uint8_t>((c[k] * alpha + px[k] * (255 - alpha) + 127) / 255);
      }
    }
  }

  FT_Face face_;
  bool underline_;
  int ascent_ = 0, descent_ = 0;
  int underlineThickness_ = 1, underlineOffset_ = 1;
  int advances_[256];
};

}  // namespace

std::unique_ptr<Font> Font::Open(const FontSpec& wanted) {
  FT_Library lib = Library();
  FaceFile file;
  if (!lib || !FindFace(wanted, &file)) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, file.path.c_str(), file.index, &face) != 0) return nullptr;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  // Width 0 means the same as the height. The face has no owner until the font object exists, so a
  // failure here must release it.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1, wanted.pixelHeight))) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return std::make_unique<FreeTypeFont>(face, wanted.underline);
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its configuration for the life of the process; the leak
// checker is told so rather than made to fail every program that draws text.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
#endif
