// The fuzzers need no fonts: text drawing does nothing there.
#include "framework/bitmap.h"

void OBitmap::DrawText(const char*, int, int) {}
bool OBitmap::TextExtent(const char*, int*, int*) { return false; }
