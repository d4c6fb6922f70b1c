// The renderer's main window: full screen, the endless sketch cycle, and the
// input that ends the program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "framework/clip.h"
#include "framework/data_folders.h"
#include "framework/window.h"
#include "platform/pointer_watch.h"
#include "renderer/changed_area.h"
#include "renderer/draw_state.h"
#include "renderer/eraser.h"
#include "renderer/picture_feed.h"
#include "renderer/playlist.h"
#include "renderer/sketch.h"

// The settings the sketch cycle reads, program-wide.
extern int drawSpeed;
extern int contrast;

// Settings given on the command line for one run; they win over the file.
// A negative value leaves the file's setting.
struct OSettingsOverrides {
  int drawSpeed = -1;
  int contrast = -1;
  int pencilType = -1;
  int pencilColor = 0;    // with pencilType
  bool showDate = false;  // -show-date: on, whatever the file says
};

// What the windows of one renderer share: the playlist, its one picture
// feed (one reader for all), and whether one of them is preparing a
// picture (the others then start none: a preparation pumps the events of
// all windows, and a second one would run nested inside the first).
struct ORendererShared {
  explicit ORendererShared(OPlaylist* list) : playlist(list), feed(list) {}
  OPlaylist* playlist;
  OPictureFeed feed;
  bool preparing = false;
};

class ORendererWindow : public OWindow {
 public:
  // A window of its own, with its own feed of the playlist's pictures.
  explicit ORendererWindow(OPlaylist* playlist)
      : ownShared(std::make_unique<ORendererShared>(playlist)),
        shared(ownShared.get()),
        feed(shared->feed),
        playlistSource(playlist) {}
  // One of several windows that take their pictures from `with` (a desk's).
  explicit ORendererWindow(ORendererShared* with) : shared(with), feed(with->feed), playlistSource(with->playlist) {}

  bool OnInit() override;
  void OnDestroy() override;
  void OnTick(int elapsed) override;
  void OnPaint() override;
  void OnLeftButtonDown(int, int) override { PostQuit(0); }
  void OnRightButtonDown(int, int) override { PostQuit(0); }
  void OnLeftButtonUp(int, int) override { PostQuit(0); }
  void OnRightButtonUp(int, int) override { PostQuit(0); }
  void OnKeyDown(int, int) override { Close(); }
  void OnChar(signed char, int) override { PostQuit(0); }
  void OnMouseMove(int pointerX, int pointerY) override;
  void OnSize() override;

  // The per-picture preparation of the sketch cycle: takes pictures from the
  // reader until one is prepared, the reader keeps the tick waiting for
  // kPictureWaitMs, or the program ends.
  void StartPicture();
  // How long one tick waits for the reader (on the display's clock, which a
  // test may drive: then until the reader answers), and how long it goes on
  // skipping unreadable files.
  static constexpr int kPictureWaitMs = 5;
  // Paints the sketch onto the canvas with the current pencil.
  void Render();
  // Shows the canvas in the window.
  void Present();
  // Covers `monitor`: placed on it (counting from the primary's corner) at
  // its size, full screen there.
  void CoverTheMonitor();
  // Reads velloria.ini into the settings, with the renderer's defaults and ranges.
  void ReadSettings(const char* path);
  // Puts the command line's settings over those read from the file.
  void ApplyOverrides();

  // Where the settings file and the intro picture are.
  ODataFolders folders;
  OSettingsOverrides overrides;
  // The monitor the window covers (when not drawing into another program's
  // window); none: the primary, as Monitors() gives it.
  std::optional<platform::Monitor> monitor;
  // Drawn in a child window of `parent` (another program's window that
  // spans several monitors) at this place in it: one monitor's part.
  std::optional<platform::Rect> partOfHost;
  // The random generator's seed; none: the clock mixed with the process
  // and the window, so that renderers started in the same millisecond (a
  // daemon's, one per monitor) draw differently.
  std::optional<std::uint32_t> fixedSeed;
  // The window's own random state while another window's is in use (a
  // desk swaps them around each event).
  std::uint32_t ownRandom = 0;

  // Made by the first OnInit; gone with the window object, destroyed or not.
  std::unique_ptr<OSketch> sketch;
  OBitmap canvas;
  bool firstPicture = true;
  OClip* picture = nullptr;
  std::string picturePath;  // of the picture drawn (or prepared) now
  int pencilType = 2;
  int pencilColor = 0;
  // The ShowDate setting: a photo's date taken in the paper's corner while
  // it is drawn.
  bool showDate = false;
  OPhotoDate pictureTaken;     // of the picture drawn (or prepared) now
  ORect dateRect{0, 0, 0, 0};  // where its date stands on the canvas
  int paperRed = 228, paperGreen = 213, paperBlue = 194;
  std::uint8_t brushMask[kBrushSize * kBrushSize] = {};
  DrawState drawState = DrawState::NextPicture;

  // Where the current sketch lies on the canvas, and the eraser's state.
  OSketchPlacement placement;
  OEraser eraser;
  // The -photos option, and the PhotoFolder setting when the file has it.
  std::optional<std::string> photoFolderOption;
  std::optional<std::string> photoFolderSetting;

  std::unique_ptr<ORendererShared> ownShared;  // when not one of several
  ORendererShared* shared;
  // The pictures of the playlist, read on the reader thread.
  OPictureFeed& feed;
  // Pictures that could not be loaded since the last good one; once they
  // are as many as the folder holds, the program ends.
  std::set<std::string> unreadablePictures;
  // Unreadable files already told on stderr (each once a run).
  std::set<std::string> toldUnreadable;
  // Each tick paints and shows only the pixels that changed (the default),
  // or the whole sketch and the whole canvas: the screen ends up the same.
  bool incremental = true;

 private:
  int PaperColor() const { return (paperRed << 16) | (paperGreen << 8) | paperBlue; }
  void StartAnimationAndPlace();
  // The date of the picture that starts to be drawn, in place of the last
  // one's (none for a clip or a photo without one).
  void WriteDateTaken();
  // The pencil of the next picture: drawn whatever the pencil type.
  void TakePencil();
  // Tells of an unreadable file and counts it; false when the program ends
  // because no picture is readable.
  bool SkipUnreadable(const OReadPicture& read);
  // Prepares the lines of the picture read; false when a quit came meanwhile.
  void PreparePicture(std::unique_ptr<OClip> clip);
  // The colours of the drawing's darknesses in the pencil of this picture.
  void ShadeTable(std::uint8_t table[256][3]) const;
  // A drawing tick shows the strokes straight from the drawing, through its
  // colours, and leaves the canvas behind; CatchUpCanvas paints the whole
  // drawing onto the canvas before anything reads it.
  void PresentDrawing();
  void CatchUpCanvas();
  bool canvasBehind = false;
  // A cover of its own above the session (a Wayland overlay) stops as its
  // loader would stop it: on a key or any button (which the events bring),
  // and on a pointer moved more than 2 pixels.
  bool watchesPointer = false;
  platform::PointerWatch pointerWatch;
  OPlaylist* playlistSource;
  // Canvas pixels changed since they were last shown: what the eraser
  // touched, and the rectangles that Render painted.
  OChangedArea canvasChanges;
  std::vector<ORect> renderedRects;
  std::vector<ORect> drawingRects;  // Render's scratch
};
