// The renderer's heartbeat: per tick, the next picture is prepared, the old
// sketch erased, or the next batch of strokes drawn.
#include <algorithm>
#include <cstdio>

#include "framework/printable_name.h"
#include "platform/heap.h"
#include "platform/local_date.h"
#include "renderer/date_corner.h"
#include "renderer/main_window.h"
#include "renderer/pencil_colors.h"
#include "renderer/random.h"
#include "renderer/sketch_levels.h"

void ORendererWindow::OnTick(int) {
  switch (drawState) {
    case DrawState::NextPicture:
      // Another window of the desk is preparing its picture: this one
      // starts its own on a later tick.
      if (shared->preparing) break;
      TakePencil();
      Present();
      StartPicture();
      BuildEraser(brushMask, 35);
      break;
    case DrawState::WaitingForPicture:
      if (shared->preparing) break;
      StartPicture();
      break;
    case DrawState::Erasing:
      if (!Transition(eraser, &canvas, placement, brushMask, OPaper{paperRed, paperGreen, paperBlue}, &canvasChanges)) {
        drawState = DrawState::Drawing;
        canvas.Fill();
        canvasChanges.AddAll();
        dateRect = ORect{0, 0, 0, 0};
        StartAnimationAndPlace();
        WriteDateTaken();
        Render();
      }
      Present();
      break;
    case DrawState::Drawing:
      if (!sketch->StepAnimation()) drawState = DrawState::NextPicture;
      // Nothing of the canvas waits to be shown here: the eraser's and the
      // last render's changes were presented in their own ticks.
      if (incremental) {
        PresentDrawing();
      } else {
        Render();
        Present();
      }
      // The next picture's pencil and the eraser start from the canvas.
      if (drawState == DrawState::NextPicture) CatchUpCanvas();
      break;
    case DrawState::Preparing: break;  // a nested tick does nothing
  }
}

void ORendererWindow::StartAnimationAndPlace() {
  sketch->StartAnimation(drawSpeed, width, height);
  placement.sketchWidth = sketch->width;
  placement.sketchHeight = sketch->height;
  placement.sketchLeft = (width - sketch->width) / 2;
  placement.sketchTop = (height - sketch->height) / 2;
}

void ORendererWindow::WriteDateTaken() {
  if (dateRect.right > dateRect.left) {
    canvas.Fill(&dateRect);
    canvasChanges.Add(dateRect.left, dateRect.top, dateRect.right, dateRect.bottom);
    dateRect = ORect{0, 0, 0, 0};
  }
  if (!showDate || !pictureTaken.Known()) return;
  // The pencil's darkest shade of graphite, a little lighter: written
  // small, it reads as a note in pencil beside the drawing.
  constexpr int kDateInk = 0x6A625A;
  dateRect = DrawDateCorner(&canvas, platform::LocalDateText(pictureTaken.year, pictureTaken.month, pictureTaken.day),
                            kDateInk, PaperColor());
  canvasChanges.Add(dateRect.left, dateRect.top, dateRect.right, dateRect.bottom);
}

void ORendererWindow::TakePencil() {
  const int drawn = RandomBelow(kPencilColorCount);
  if (pencilType == 2) pencilColor = kPencilColors[drawn];
}

void ORendererWindow::StartPicture() {
  drawState = DrawState::Preparing;
  const std::uint32_t start = display->Milliseconds();
  const auto spent = [&] { return static_cast<int>(display->Milliseconds() - start); };
  for (;;) {
    OReadPicture read;
    switch (feed.Next(&read, this)) {
      case OPictureFeed::Result::Waiting:
        if (spent() >= kPictureWaitMs) {
          drawState = DrawState::WaitingForPicture;
          return;
        }
        feed.Wait(kPictureWaitMs - spent());
        break;
      case OPictureFeed::Result::NoPicture: PostQuit(255); return;
      case OPictureFeed::Result::Unreadable:
        // One unreadable file does not stop the show: the next picture is
        // taken with a pencil of its own, as on a tick of its own. A folder
        // of nothing but unreadable files ends it.
        if (!SkipUnreadable(read)) return;
        if (spent() >= kPictureWaitMs) {
          // The next tick goes on, as it would after one unreadable file.
          drawState = DrawState::NextPicture;
          return;
        }
        TakePencil();
        Present();
        break;
      case OPictureFeed::Result::Picture:
        unreadablePictures.clear();
        picturePath = read.path;
        pictureTaken = read.taken;
        PreparePicture(std::move(read.clip));
        return;
    }
  }
}

bool ORendererWindow::SkipUnreadable(const OReadPicture& read) {
  if (toldUnreadable.insert(read.path).second)
    std::fprintf(stderr, "velloria: %s: %s, skipped\n", PrintableName(read.path).c_str(),
                 PrintableName(read.why).c_str());
  unreadablePictures.insert(read.path);
  if (static_cast<int>(unreadablePictures.size()) < std::max(1, playlistSource->LastScanCount())) return true;
  PostQuit(255);
  return false;
}

void ORendererWindow::PreparePicture(std::unique_ptr<OClip> clip) {
  picture = clip.release();
  const OBitmap* image = picture->FirstImage();
  bool quit = false;
  int quitCode = 0;
  shared->preparing = true;
  PrepareSketch(*sketch, image, contrast, [&] {
    // One waiting message between levels keeps the program responsive.
    bool dispatched;
    int code;
    if (DispatchOnePending(&dispatched, &code)) {
      quit = true;
      quitCode = code;
      return false;
    }
    return true;
  });
  shared->preparing = false;
  if (quit) {
    delete picture;
    picture = nullptr;
    // Again, with its code: a lost display's 1 stays a failure.
    PostQuit(quitCode);
    return;
  }
  if (!firstPicture) {
    drawState = DrawState::Erasing;
  } else {
    drawState = DrawState::Drawing;
    firstPicture = false;
    StartAnimationAndPlace();
    WriteDateTaken();
    Present();
  }
  delete picture;
  picture = nullptr;
  // The lines, grown a few at a time, wait through the erasing: without
  // the room they grew into. The preparation's buffers and the picture are
  // gone: their pages go back to the system rather than wait in the heap
  // for the next picture.
  sketch->lines.shrink_to_fit();
  platform::GiveFreeHeapBack();
}

void ORendererWindow::ShadeTable(std::uint8_t table[256][3]) const {
  if (pencilType == 0)
    OSketch::GraphiteShades(PaperColor(), table);
  else
    OSketch::ColoredShades(pencilColor, PaperColor(), table);
}

void ORendererWindow::Render() {
  // The drawing's pixels changed since the last render; after a new
  // animation starts, all of it.
  drawingRects.clear();
  sketch->changed.Take(&drawingRects);
  std::uint8_t table[256][3];
  ShadeTable(table);
  OSketch::Render(sketch.get(), &canvas, table, incremental ? &drawingRects : nullptr);
  const int left = (canvas.Width() - sketch->width) / 2, top = (canvas.Height() - sketch->height) / 2;
  for (const ORect& r : drawingRects)
    renderedRects.push_back(ORect{left + r.left, top + r.top, left + r.right, top + r.bottom});
}

// The strokes of a tick touch a few thousand pixels: painting them onto the
// canvas and reading them back to show them would cross two screen-sized
// arrays more. The window gets the same colours from the drawing itself.
void ORendererWindow::PresentDrawing() {
  drawingRects.clear();
  sketch->changed.Take(&drawingRects);
  if (drawingRects.empty()) return;
  canvasBehind = true;
  std::uint8_t table[256][3];
  ShadeTable(table);
  std::uint32_t palette[256];
  for (int d = 0; d < 256; ++d)
    palette[d] = static_cast<std::uint32_t>(table[d][0]) | (static_cast<std::uint32_t>(table[d][1]) << 8) |
                 (static_cast<std::uint32_t>(table[d][2]) << 16);
  platform::PixelView view;
  view.row0 = sketch->drawing.data();
  view.stride = sketch->width;
  view.width = sketch->width;
  view.height = sketch->height;
  view.palette = palette;
  DrawPixelsRects(view, (canvas.Width() - sketch->width) / 2, (canvas.Height() - sketch->height) / 2,
                  drawingRects.data(), static_cast<int>(drawingRects.size()));
}

void ORendererWindow::CatchUpCanvas() {
  if (!canvasBehind) return;
  canvasBehind = false;
  std::uint8_t table[256][3];
  ShadeTable(table);
  OSketch::Render(sketch.get(), &canvas, table, nullptr);
}

void ORendererWindow::Present() {
  canvasChanges.Take(&renderedRects);
  if (!incremental) {
    DrawBitmap(&canvas, 0, 0);
  } else {
    // Only what changed since the last present: the rest of the window
    // already shows the canvas.
    DrawBitmapRects(&canvas, 0, 0, renderedRects.data(), static_cast<int>(renderedRects.size()));
  }
  renderedRects.clear();
}
