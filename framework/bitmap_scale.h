#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/bitmap.h"

// The size ScaleDownToFit gives a width x height picture.
void FittedSize(int width, int height, int maxWidth, int maxHeight, int* fittedWidth, int* fittedHeight);

// Scales down by area averaging, a source row at a time from the top, into
// a target already created at its size: rows can be scaled while they are
// read, without the whole source picture in memory.
class ORowScaler {
 public:
  ORowScaler(int sourceWidth, int sourceHeight, OBitmap* target);
  // The next source row, 3 bytes a pixel in the bitmap's order.
  void AddRow(const std::uint8_t* row);

 private:
  void Accumulate(int targetRow, double weight, const std::uint8_t* row);
  int sw_, sh_, tw_, th_;
  double xs_, ys_;
  int sourceRow_ = 0;
  int firstOpen_ = 0;            // the first target row not yet written
  std::vector<double> sums_[3];  // per-channel sums of the target rows in progress
  OBitmap* target_;
};

// Scales `source` down by area averaging so that both sides stay within
// maxWidth x maxHeight, keeping its proportions; a picture that already fits
// is copied as it is. Returns false when the target cannot be created, or
// when `keepGoing`, asked between rows, says to stop.
bool ScaleDownToFit(const OBitmap& source, int maxWidth, int maxHeight, OBitmap* target,
                    const std::function<bool()>& keepGoing = nullptr);
