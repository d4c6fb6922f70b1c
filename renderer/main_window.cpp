/*
 * Sets the window up for the sketch cycle, takes it down again and answers pointer and paint
 * events. OnInit reads the settings file before laying the command line's values over it, and
 * chooses the photo folder only after both. It leaves drawState at kNextPicture, so the next tick
 * starts on a picture.
 */
#include "renderer/main_window.h"

#include <cstdio>

#include "framework/config.h"
#include "framework/settings.h"
#include "platform/files.h"
#include "renderer/photo_folder.h"
#include "renderer/random.h"

int drawSpeed = kDrawSpeedSetting.rendererMissing;
int contrast = kContrastSetting.rendererMissing;

bool ORendererWindow::OnInit() {
  RandomSeed(display->Milliseconds());
  int screenWidth, screenHeight;
  ScreenSize(&screenWidth, &screenHeight);
  if (!Embedded()) {
    MoveTo(0, 0, screenWidth, screenHeight);
    display->SetFullScreen(window);
    watchesPointer = display->IsScreenSaverOverlay(window);
  }
  display->ShowCursor(window, false);
  paperRed = 228;
  paperGreen = 213;
  paperBlue = 194;
  ReadSettings(folders.settingsFile.c_str());
  ApplyOverrides();
  // An absent option or setting goes in as null, which keeps it distinct from one that is present
  // but empty.
  playlistSource->SetPhotoFolder(ChoosePhotoFolder(photoFolderOption ? &*photoFolderOption : nullptr,
                                                   photoFolderSetting ? &*photoFolderSetting : nullptr,
                                                   platform::HomeFolder()));
  sketch = new OSketch;
  // PaperColor packs red, green and blue from the top down: 228, 213, 194 give 0xE4D5C2.
  canvas.fillColor = PaperColor();
  canvas.Create(width, height, -1);
  canvasChanges.Reset(canvas.Width(), canvas.Height());
  OClip intro;
  intro.Load(folders.introFile.c_str());
  if (OBitmap* first = intro.FirstImage())
    canvas.Draw(first, (width - intro.width) / 2, (height - intro.height) / 2);
  DrawBitmap(&canvas, 0, 0);
  drawState = kNextPicture;
  firstPicture = true;
  return true;
}

void ORendererWindow::ReadSettings(const char* path) {
  OConfig config;
  config.Load(path);
  // A file that stops early is only reported; the settings are still taken from what config holds.
  if (!config.ReadToEnd()) std::fprintf(stderr, "velloria: %s\n", config.StopMessage(path).c_str());
  const OSettings settings = SettingsFrom(config, OSettingsReader::Renderer);
  drawSpeed = settings.drawSpeed;
  contrast = settings.contrast;
  pencilType = settings.pencilType;
  pencilColor = settings.pencilColor;
  photoFolderSetting = settings.photoFolder;
}

void ORendererWindow::ApplyOverrides() {
  // Zero counts as given, since only negative values leave the file's setting.
  if (overrides.drawSpeed >= 0) drawSpeed = overrides.drawSpeed;
  if (overrides.contrast >= 0) contrast = overrides.contrast;
  if (overrides.pencilType >= 0) {
    pencilType = overrides.pencilType;
    pencilColor = overrides.pencilColor;
  }
}

void ORendererWindow::OnDestroy() {
  display->ShowCursor(window, true);
  if (sketch) {
    sketch->ReleaseBuffers();
    delete sketch;
    // Cleared so that a second call skips the release.
    sketch = nullptr;
  }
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
