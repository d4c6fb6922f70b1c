// The renderer's full-screen window as the renderer makes it, for the tools
// in bench/ that run it with a seeded random generator.
#pragma once

#include "framework/data_folders.h"
#include "renderer/main_window.h"
#include "renderer/playlist.h"

// Creates `window` over the data folder's pictures; false when it cannot.
inline bool CreateRendererWindow(ORendererWindow& window, OPlaylist& playlist, const char* dataFolder) {
  window.folders = FindDataFolders(dataFolder);
  playlist.SetFolders(window.folders.pictureFolders);
  window.noCaption = true;
  window.fixedFrame = true;
  window.backgroundColor = 0xFFFFFF;
  return window.Create("Velloria Grafitel", "OWindow", 800, 600, 1);
}
