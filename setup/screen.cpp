#include "setup/screen.h"

#include <algorithm>
#include <cstdio>

#include "framework/settings.h"
#include "platform/files.h"
#include "platform/process.h"
#include "setup/text_note.h"

namespace {
// The title band's colours, as the skin paints it.
constexpr int kTitleBand = 0x3A3633;
constexpr int kNoticeText = 0xF0C890;

// The last part of a path: what the user knows the file by.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

#ifndef VELLORIA_WEB_PAGE
#define VELLORIA_WEB_PAGE "https://velloria.example/grafitel"
#endif

AMainWnd::AMainWnd(OWindow* w, int ox, int oy, int aw, int ah, const ODataFolders& folders)
    : OEngine(w, ox, oy, aw, ah),
      settingsFile(folders.settingsFile),
      settingsInUserFolder(folders.settingsInUserFolder) {
  const std::string skins = folders.skinFolder + "/";
  auto* background = new OClip;
  closeButton = new OClipButton;
  paletteButton = new OClipButton;
  webButton = new OClipButton;
  auto* folderField = new OClipEdit;
  auto* browseButton = new OClipButton;
  OClip tmpl;
  loaded = background->Load((skins + "mnbck.clp").c_str()) && closeButton->Load((skins + "mnbtex.clp").c_str()) &&
           tmpl.Load((skins + "mnrbt.clp").c_str()) && paletteButton->Load((skins + "mnscbt.clp").c_str()) &&
           webButton->Load((skins + "mngms.clp").c_str()) && folderField->Load((skins + "mnedit.clp").c_str()) &&
           browseButton->Load((skins + "mnbrws.clp").c_str());

  closeButton->x = areaWidth - closeButton->width - 40;
  closeButton->y = areaHeight - closeButton->height - 5;
  closeButton->z = 0;
  // Halved as an integer, toward zero: where it is drawn is where it is hit.
  webButton->x = (kWebLeft + static_cast<int>(closeButton->x) - webButton->width) / 2;
  webButton->y = areaHeight - kBottomRow - 5;
  webButton->z = -10;
  paletteButton->x = 184;
  paletteButton->y = 114;
  paletteButton->z = -10;
  background->x = background->y = 0;
  background->z = 10;
  AddControl(closeButton);
  AddControl(webButton);
  AddControl(paletteButton);
  AddClip(background);
  // Clips the screen did not take (empty ones) are still ours to free.
  auto keep = [this](auto*& clip) {
    if (std::find(clips.begin(), clips.end(), clip) != clips.end()) return;
    delete clip;
    clip = nullptr;
  };
  keep(closeButton);
  keep(webButton);
  keep(paletteButton);
  keep(background);
  if (!loaded) {
    delete folderField;
    delete browseButton;
    return;
  }
  folderRow = std::make_unique<AFolderRow>(this, folderField, browseButton, platform::CreateFolderChooser());

  settings.Load(settingsFile.c_str());
  if (!settings.ReadToEnd()) {
    std::fprintf(stderr, "velloria_setup: %s\n", settings.StopMessage(settingsFile).c_str());
    fileNotice = new OClip;
    fileNotice->AddFrame(new OBitmap(1, 1));
    SetNoteText(fileNotice,
                {settings.StopNote(FileName(settingsFile)),
                 "a copy goes to " + FileName(BackupFile())},
                ANoteLook{kNoticeText, kTitleBand, 8, true});
    fileNotice->x = areaWidth - fileNotice->width - 8;
    fileNotice->y = 1;
    AddClip(fileNotice);
  }
  const OSettings read = SettingsFrom(settings, OSettingsReader::SettingsWindow);
  photoFolderInFile = read.photoFolder.has_value();
  photoFolderRead = read.photoFolder.value_or(std::string());
  folderRow->SetFolder(photoFolderRead);

  auto* swatchFrame = new OBitmap;
  swatchFrame->Create(21, 21, read.pencilColor);
  colorSwatch = new OClip;
  colorSwatch->AddFrame(swatchFrame);
  colorSwatch->x = 138;
  colorSwatch->y = 184;
  AddClip(colorSwatch);

  speedBar = new AProgressBar(this, 8, 210, 72, 0, 0, &tmpl);
  speedBar->SetLevel((read.drawSpeed - kDrawSpeedSetting.low) / 10);
  contrastBar = new AProgressBar(this, 8, 210, 32, 0, 0, &tmpl);
  contrastBar->SetLevel(read.contrast - kContrastSetting.low);
  pencilTypeGroup = new ARadioGroup(this, {&tmpl, &tmpl, &tmpl}, 27, 133, 0, 32 - tmpl.height);
  pencilTypeGroup->Select(read.pencilType);
  closeButton->SelectFrame(0, 0);
  webButton->SelectFrame(0, 0);
}

AMainWnd::~AMainWnd() {
  delete pencilTypeGroup;
  delete speedBar;
  delete contrastBar;
}

void AMainWnd::Update(int elapsed) {
  if (folderRow) folderRow->TakeAnswer();
  if (webPage.Poll() == platform::DesktopOpening::State::Failed) TellWebPageFailed();
  OEngine::Update(elapsed);
  if (folderRow) folderRow->RepaintIfChanged();
}

OClipControl* AMainWnd::LeftButtonUp(int x, int y) {
  OClipControl* r = OEngine::LeftButtonUp(x, y);
  if (pencilTypeGroup) pencilTypeGroup->SelectControl(r);
  if (speedBar) speedBar->SelectControl(r);
  if (contrastBar) contrastBar->SelectControl(r);
  return r;
}

int AMainWnd::KeyDown(int key, int modifiers) {
  const int result = OEngine::KeyDown(key, modifiers);
  if ((key == 13 || key == 27) && window) window->Close();
  return result;
}

void AMainWnd::OnClick(OClipControl* control) {
  if (control == closeButton) {
    if (window) window->Close();
  } else if (control == webButton) {
    webPage.Start(VELLORIA_WEB_PAGE);
  } else if (folderRow && folderRow->OnClick(control)) {
  } else if (control == paletteButton && pencilTypeGroup && pencilTypeGroup->selected == 1) {
    int cx = 0, cy = 0;
    if (window) window->CursorPosition(&cx, &cy);
    PickColor(static_cast<int>(cx - paletteButton->x), static_cast<int>(cy - paletteButton->y));
  }
}

// Without a program to open it (no xdg-open, or no browser behind it), the
// address itself is what helps.
void AMainWnd::TellWebPageFailed() {
  if (window)
    window->ShowMessage(std::string("No web browser could be started. Our web page is ") + VELLORIA_WEB_PAGE,
                        "Velloria Grafitel");
}

void AMainWnd::PickColor(int dx, int dy) {
  if (!(7 < dx && dx < paletteButton->width - 7 && 10 < dy && dy < paletteButton->height - 6)) return;
  if ((dx - 7) % 29 > 22 || (dy - 10) % 29 > 22) return;
  if (paletteButton->frames.empty() || !colorSwatch) return;
  const OBitmap* palette = paletteButton->frames[0];
  if (dx >= palette->Width() || dy >= palette->Height()) return;
  colorSwatch->frames[0]->Create(21, 21, palette->PixelAt(dx, dy));
  colorSwatch->drawnVisible = false;
}

bool AMainWnd::SaveSettings() {
  if (!loaded) return true;
  const OBitmap* swatch = colorSwatch->frames[0];
  if (!settings.ReadToEnd()) {
    // What could not be read is not thrown away with the rest of the old file.
    std::string error;
    if (!platform::CopyFileReplacing(settingsFile, BackupFile(), &error)) {
      settings.saveError = "the old file could not be kept as " + BackupFile() + " (" + error + "), so it was left as it is";
      return false;
    }
    std::fprintf(stderr, "velloria_setup: %s did not read to its end; its old bytes are kept in %s\n",
                 settingsFile.c_str(), BackupFile().c_str());
  }
  // Keys of ours that the window does not show stay as the file has them.
  DropForeignKeys(&settings);
  // The photo folder is written when the file had it or the field changed
  // it (an absent key and an empty one mean different things).
  OSettings chosen;
  const std::string folder = folderRow->Folder();
  if (photoFolderInFile || folder != photoFolderRead) chosen.photoFolder = folder;
  chosen.drawSpeed = speedBar->level * 10 + kDrawSpeedSetting.low;
  chosen.contrast = contrastBar->level + kContrastSetting.low;
  chosen.pencilType = pencilTypeGroup->selected;
  chosen.pencilColor = swatch->PixelAt(colorSwatch->width / 2, colorSwatch->height / 2);
  StoreSettings(chosen, &settings);
  if (settingsInUserFolder) platform::MakeDirectories(platform::FolderOf(settingsFile));
  return settings.Save(settingsFile.c_str()) == 0;
}
