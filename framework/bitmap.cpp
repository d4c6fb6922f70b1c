/*
 * Keeps 24-bit pictures bottom-up in memory, fills them and draws one onto another. The pixels and
 * an optional mask live in a store that several bitmaps can hold at once; Release gives up one
 * hold and frees the store with the last. A bitmap whose Create failed still has a store, but one
 * without pixels, which is why Fill and Draw test the pixels. Draw blends through the source's
 * mask if it has one, and otherwise copies with or without a colour key.
 */
#include "framework/bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

TextStyle textStyle;

namespace {

// Bytes in a row, rounded up to a multiple of 4: a width of 3 needs 9 bytes and gets (72 + 31) &
// ~31 = 96 bits, or 12 bytes.
int PitchFor(int width) { return ((24 * width + 31) & ~31) / 8; }

// The low byte goes first, so 0x610F00 is stored as 00, 0F, 61; PixelAt reads it back in the same
// order.
void StoreColor(std::uint8_t* p, int color) {
  p[0] = static_cast<std::uint8_t>(color);
  p[1] = static_cast<std::uint8_t>(color >> 8);
  p[2] = static_cast<std::uint8_t>(color >> 16);
}

// One row of a masked blend: m 0 copies the source, 255 keeps the target.
void BlendRow(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* m, int count) {
  for (int i = 0; i < count; ++i, d += 3, s += 3) {
    int a = m[i];
    if (a == 0) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    } else if (a != 255) {
      // With source 100, target 200 and mask 128 this gives 100 + (100 * 128 >> 8) = 150. Mask 255
      // is left out above because the shift would turn 200 into 199.
      d[0] = static_cast<std::uint8_t>(s[0] + (((d[0] - s[0]) * a) >> 8));
      d[1] = static_cast<std::uint8_t>(s[1] + (((d[1] - s[1]) * a) >> 8));
      d[2] = static_cast<std::uint8_t>(s[2] + (((d[2] - s[2]) * a) >> 8));
    }
  }
}

// One row of a keyed copy: pixels of colour `key` are skipped. The spare row
// below every picture row keeps the 4-byte read inside the buffer.
void KeyedRow(std::uint8_t* d, const std::uint8_t* s, int count, std::uint32_t key) {
  for (int i = 0; i < count; ++i, d += 3, s += 3) {
    std::uint32_t c;
    std::memcpy(&c, s, 4);
    // The fourth byte read belongs to the next pixel or the padding, so it is masked off.
    if ((c & 0xFFFFFF) != key) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
}

}  // namespace

OBitmap::OBitmap() : image(new OImageStore) {}

OBitmap::OBitmap(int width, int height) : OBitmap() { Create(width, height, -1); }

OBitmap::OBitmap(OBitmap&& other)
    : offsetX(other.offsetX),
      offsetY(other.offsetY),
      fillColor(other.fillColor),
      image(other.image),
      command(other.command),
      commandArg1(other.commandArg1),
      commandArg2(other.commandArg2),
      colorKey(other.colorKey) {
  // The hold passes to the new bitmap, so the share count stays as it is. The old one gets an
  // empty store, so it can still be used and destroyed.
  other.image = new OImageStore;  // NOLINT(cppcoreguidelines-owning-memory): a bitmap owns its store (Release)
}

OBitmap::~OBitmap() { Release(); }

void OBitmap::Release() {
  if (!image) return;
  // The count is of holders beyond the first: two bitmaps on one store make it 1, the first
  // Release brings it to 0 and the second frees the memory.
  if (image->shareCount > 0) {
    image->shareCount--;
  } else {
    std::free(image->mask);
    std::free(image->pixels);
    delete image;
  }
  image = nullptr;
}

bool OBitmap::Create(int width, int height, int newFillColor) {
  // The old store goes first, so a failed Create leaves this bitmap empty, while others that
  // shared the store keep their picture.
  Release();
  image = new OImageStore;  // NOLINT(cppcoreguidelines-owning-memory): a bitmap owns its store (Release)
  if (width <= 0 || height <= 0 || width > kLargestBitmapSide || height > kLargestBitmapSide) return false;
  int pitch = PitchFor(width);
  std::size_t bytes = static_cast<std::size_t>(pitch) * (static_cast<std::size_t>(height) + 1);
  auto* pixels = static_cast<std::uint8_t*>(std::malloc(bytes));
  if (!pixels) return false;
  std::memset(pixels + static_cast<std::size_t>(pitch) * height, 0, pitch);  // the spare row
  image->pixels = pixels;
  image->width = width;
  image->height = height;
  image->pitch = pitch;
  // -1 keeps the present fill colour.
  if (newFillColor != -1) fillColor = newFillColor;
  Fill(nullptr);
  return true;
}

void OBitmap::Fill(const ORect* rect) {
  if (!image->pixels) return;
  int left = 0, top = 0, right = image->width, bottom = image->height;
  if (rect) {
    left = std::max(rect->left, 0);
    top = std::max(rect->top, 0);
    right = std::min(rect->right, image->width);
    bottom = std::min(rect->bottom, image->height);
  }
  if (right <= left || bottom <= top) return;
  // Build one row, then copy it down.
  std::uint8_t* first = Row(top) + 3 * left;
  for (int x = left; x < right; ++x) StoreColor(first + 3 * (x - left), fillColor);
  const std::size_t bytes = static_cast<std::size_t>(right - left) * 3;
  for (int y = top + 1; y < bottom; ++y) std::memcpy(Row(y) + 3 * left, first, bytes);
}

OBitmap* OBitmap::SetColorKey(int color) {
  // -1 takes the top left pixel as the key. Without pixels the key stays -1, which Draw treats as
  // no key.
  colorKey = color == -1 ? (image->pixels ? PixelAt(0, 0) : -1) : color;
  return this;
}

// Does no range check: the bitmap must have pixels and the point must lie inside it.
int OBitmap::PixelAt(int x, int y) const {
  const std::uint8_t* p = Row(y) + 3 * x;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

void OBitmap::Draw(const OBitmap* source, int x, int y, const ORect* rect) {
  if (!source || !source->image->pixels || !image->pixels) return;
  if (x >= image->width || y >= image->height) return;
  const OImageStore& src = *source->image;
  int left = 0, top = 0, right = src.width, bottom = src.height;
  if (rect) {
    left = std::max(rect->left, 0);
    top = std::max(rect->top, 0);
    right = std::min(rect->right, src.width);
    bottom = std::min(rect->bottom, src.height);
    if (right <= left || bottom <= top) return;
  }
  // Target rectangle, clipped to this bitmap; the source start moves with it.
  int tx = x + left, ty = y + top;
  int w = right - left, h = bottom - top;
  // What hangs over the left edge is skipped in the source as well: x = -5 with a 20-wide source
  // starts at source column 5 and draws 15 columns.
  if (tx < 0) {
    left -= tx;
    w += tx;
    tx = 0;
  }
  if (ty < 0) {
    top -= ty;
    h += ty;
    ty = 0;
  }
  w = std::min(w, image->width - tx);
  h = std::min(h, image->height - ty);
  if (w <= 0 || h <= 0) return;

  // The mask comes before any colour key. Its rows also run bottom-up, but hold one byte a pixel
  // with no padding, hence the width and not the pitch in the index.
  if (src.mask) {
    for (int r = 0; r < h; ++r) {
      const std::uint8_t* m = src.mask + static_cast<std::ptrdiff_t>(src.height - 1 - (top + r)) * src.width + left;
      BlendRow(Row(ty + r) + 3 * tx, source->Row(top + r) + 3 * left, m, w);
    }
  } else if (source->colorKey < 0 || source->colorKey > 0xFFFFFF) {
    // No pixel can match: a plain copy.
    for (int r = 0; r < h; ++r)
      std::memcpy(Row(ty + r) + 3 * tx, source->Row(top + r) + 3 * left, static_cast<std::size_t>(w) * 3);
  } else {
    const auto key = static_cast<std::uint32_t>(source->colorKey);
    for (int r = 0; r < h; ++r) KeyedRow(Row(ty + r) + 3 * tx, source->Row(top + r) + 3 * left, w, key);
  }
}

bool OBitmap::Share(const OBitmap* other) {
  if (!other) return false;
  // Without this test, a sole holder sharing with itself would free its store and then reach for
  // it.
  if (other->image == image) return true;
  Release();
  image = other->image;
  image->shareCount++;
  colorKey = other->colorKey;
  offsetX = other->offsetX;
  offsetY = other->offsetY;
  return true;
}

// The pixels are not duplicated: drawing into either bitmap shows in both until Create gives one
// of them a new store.
OBitmap* OBitmap::SharedCopy() const {
  auto* copy = new OBitmap;  // NOLINT(cppcoreguidelines-owning-memory): the caller owns the copy
  copy->Share(this);
  return copy;
}

// The new mask is all 0, which BlendRow takes as fully drawn, so adding it hides nothing. It
// belongs to the store, so bitmaps sharing that store get it too. Returns null without pixels or
// memory.
std::uint8_t* OBitmap::EnsureMask() {
  if (!image->mask && image->pixels)
    image->mask = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(image->width) * image->height, 1));
  return image->mask;
}

std::uint8_t* OBitmap::Pixels() { return image->pixels; }

platform::PixelView OBitmap::DeviceView() const {
  platform::PixelView v;
  if (!image->pixels) return v;
  // Starts at the spare row, the highest in memory, and steps downward, so picture row y is row y
  // + 1 of this view.
  v.row0 = image->pixels + static_cast<std::ptrdiff_t>(image->height) * image->pitch;
  v.stride = -image->pitch;
  v.width = image->width;
  v.height = image->height + 1;
  return v;
}

platform::PixelView OBitmap::PictureView() const {
  platform::PixelView v;
  if (!image->pixels) return v;
  v.row0 = Row(0);
  v.stride = -image->pitch;
  v.width = image->width;
  v.height = image->height;
  return v;
}
