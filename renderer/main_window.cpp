#include "renderer/main_window.h"

#include <cstdio>

#include "framework/config.h"
#include "platform/process.h"
#include "framework/settings.h"
#include "platform/files.h"
#include "renderer/photo_folder.h"
#include "renderer/random.h"

int drawSpeed = kDrawSpeedSetting.rendererMissing;
int contrast = kContrastSetting.rendererMissing;

bool ORendererWindow::OnInit() {
  RandomSeed(
      fixedSeed ? *fixedSeed
                : MixedSeed(display->Milliseconds(), static_cast<std::uint32_t>(platform::CurrentProcessId()), window));
  if (partOfHost) {
    MoveTo(partOfHost->left, partOfHost->top, partOfHost->right - partOfHost->left,
           partOfHost->bottom - partOfHost->top);
  } else if (!Embedded()) {
    if (!monitor) monitor = display->Monitors().front();
    CoverTheMonitor();
    watchesPointer = display->IsScreenSaverOverlay(window);
  }
  display->ShowCursor(window, false);
  paperRed = 228;
  paperGreen = 213;
  paperBlue = 194;
  ReadSettings(folders.settingsFile.c_str());
  ApplyOverrides();
  playlistSource->SetPhotoFolder(ChoosePhotoFolder(photoFolderOption ? &*photoFolderOption : nullptr,
                                                   photoFolderSetting ? &*photoFolderSetting : nullptr,
                                                   platform::HomeFolder()));
  // The reader is a copy of this process: started before the canvas and
  // the sketch's buffers exist, it holds none of their pages.
  feed.Start();
  sketch = std::make_unique<OSketch>();
  canvas.fillColor = PaperColor();
  canvas.Create(width, height, -1);
  canvasChanges.Reset(canvas.Width(), canvas.Height());
  OClip intro;
  intro.Load(folders.introFile.c_str());
  if (OBitmap* first = intro.FirstImage()) canvas.Draw(first, (width - intro.width) / 2, (height - intro.height) / 2);
  DrawBitmap(&canvas, 0, 0);
  drawState = DrawState::NextPicture;
  firstPicture = true;
  return true;
}

void ORendererWindow::CoverTheMonitor() {
  // Covered first, before the placement shows the window: a backend may
  // have to make it another kind of window while it is not yet shown.
  display->CoverMonitor(window, *monitor);
  const platform::Monitor primary = display->Monitors().front();
  MoveTo(monitor->x - primary.x, monitor->y - primary.y, monitor->width, monitor->height);
}

void ORendererWindow::OnSize() {
  // Before the canvas is made (the placement in OnInit), and for the size it
  // has, nothing to do. Else a new canvas of paper at the new size, and a
  // new sketch on it from the next picture.
  if (!canvas.HasPixels() || width <= 0 || height <= 0 || (width == canvas.Width() && height == canvas.Height()))
    return;
  canvas.fillColor = PaperColor();
  canvas.Create(width, height, -1);
  canvasChanges.Reset(canvas.Width(), canvas.Height());
  dateRect = ORect{0, 0, 0, 0};
  renderedRects.clear();
  canvasBehind = false;
  firstPicture = true;
  if (drawState == DrawState::Drawing || drawState == DrawState::Erasing) drawState = DrawState::NextPicture;
  DrawBitmap(&canvas, 0, 0);
}

void ORendererWindow::ReadSettings(const char* path) {
  OConfig config;
  config.Load(path);
  if (!config.ReadToEnd()) std::fprintf(stderr, "velloria: %s\n", config.StopMessage(path).c_str());
  const OSettings settings = SettingsFrom(config, OSettingsReader::Renderer);
  drawSpeed = settings.drawSpeed;
  contrast = settings.contrast;
  pencilType = settings.pencilType;
  pencilColor = settings.pencilColor;
  photoFolderSetting = settings.photoFolder;
  showDate = settings.showDate != 0;
}

void ORendererWindow::ApplyOverrides() {
  if (overrides.drawSpeed >= 0) drawSpeed = overrides.drawSpeed;
  if (overrides.contrast >= 0) contrast = overrides.contrast;
  if (overrides.showDate) showDate = true;
  if (overrides.pencilType >= 0) {
    pencilType = overrides.pencilType;
    pencilColor = overrides.pencilColor;
  }
}

void ORendererWindow::OnDestroy() {
  display->ShowCursor(window, true);
  sketch.reset();
}

void ORendererWindow::OnMouseMove(int pointerX, int pointerY) {
  // Pointer moves reach pointerWatch only when OnInit found an overlay, so an embedded window
  // ignores them.
  if (watchesPointer && pointerWatch.MovedAway(pointerX, pointerY)) PostQuit(0);
}

void ORendererWindow::OnPaint() {
  // After exposure the canvas is shown again at once rather than at the next tick.
  CatchUpCanvas();
  if (canvas.HasPixels()) DrawBitmap(&canvas, 0, 0);
}
