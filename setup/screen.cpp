#include "setup/screen.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "framework/settings.h"
#include "platform/files.h"
#include "platform/process.h"
#include "setup/keys.h"
#include "setup/text_note.h"
#include "setup/window_layout.h"

namespace {
// The title band's colours, as the skin paints it.
constexpr int kTitleBand = 0x3A3633;
constexpr int kNoticeText = 0xF0C890;

// The last part of a path: what the user knows the file by.
std::string FileName(const std::string& path) {
  // Either slash counts, whichever comes last: "a/b\c.ini" gives "c.ini", and a path without one
  // is returned whole.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

#ifndef VELLORIA_WEB_PAGE
#define VELLORIA_WEB_PAGE "https://velloria.example/grafitel"
#endif

// The screen's skin clips, loaded from the skin folder; each one the
// screen's once it takes it, freed with this otherwise.
struct AMainWnd::ASkins {
  std::unique_ptr<OClip> background = std::make_unique<OClip>();
  std::unique_ptr<OClipButton> closeButton = std::make_unique<OClipButton>();
  std::unique_ptr<OClipButton> paletteButton = std::make_unique<OClipButton>();
  std::unique_ptr<OClipButton> webButton = std::make_unique<OClipButton>();
  std::unique_ptr<OClipEdit> folderField = std::make_unique<OClipEdit>();
  std::unique_ptr<OClipButton> browseButton = std::make_unique<OClipButton>();
  // The look every check box copies.
  OClip checkBox;

  // False at the first file missing; the clips after it stay empty.
  bool Load(const std::string& folder) {
    const std::string skins = folder + "/";
    return background->Load((skins + "mnbck.clp").c_str()) && closeButton->Load((skins + "mnbtex.clp").c_str()) &&
           checkBox.Load((skins + "mnrbt.clp").c_str()) && paletteButton->Load((skins + "mnscbt.clp").c_str()) &&
           webButton->Load((skins + "mngms.clp").c_str()) && folderField->Load((skins + "mnedit.clp").c_str()) &&
           browseButton->Load((skins + "mnbrws.clp").c_str());
  }
};

AMainWnd::AMainWnd(OWindow* w, int ox, int oy, int aw, int ah, const ODataFolders& folders)
    : OEngine(w, ox, oy, aw, ah),
      settingsFile(folders.settingsFile),
      settingsInUserFolder(folders.settingsInUserFolder) {
  ASkins skins;
  loaded = skins.Load(folders.skinFolder);
  PlaceButtons(skins);
  if (!loaded) return;
  folderRow = std::make_unique<AFolderRow>(this, std::move(skins.folderField), std::move(skins.browseButton),
                                           platform::CreateFolderChooser());
  ReadSettingsFile();
  const OSettings read = SettingsFrom(settings, OSettingsReader::SettingsWindow);
  photoFolderInFile = read.photoFolder.has_value();
  photoFolderRead = read.photoFolder.value_or(std::string());
  folderRow->SetFolder(photoFolderRead);
  PlaceSettingControls(read, skins.checkBox);
  if (closeButton) closeButton->SelectFrame(0, 0);
  if (webButton) webButton->SelectFrame(0, 0);
}

AMainWnd::~AMainWnd() = default;

// The buttons and the background, placed by the layout and the sizes of
// their skins.
void AMainWnd::PlaceButtons(ASkins& skins) {
  OClipButton& close = *skins.closeButton;
  close.x = areaWidth - close.width - kCloseRight;
  close.y = areaHeight - close.height - kBottomMargin;
  close.z = 0;
  OClipButton& web = *skins.webButton;
  // Halved as an integer, toward zero: where it is drawn is where it is hit.
  web.x = (kWebLeft + static_cast<int>(close.x) - web.width) / 2;  // NOLINT(bugprone-integer-division)
  web.y = areaHeight - kBottomRow - kBottomMargin;
  web.z = -10;
  skins.paletteButton->x = kPaletteX;
  skins.paletteButton->y = kPaletteY;
  skins.paletteButton->z = -10;
  skins.background->x = skins.background->y = 0;
  skins.background->z = 10;
  closeButton = TakeControl(skins.closeButton);
  webButton = TakeControl(skins.webButton);
  paletteButton = TakeControl(skins.paletteButton);
  TakeClip(skins.background);
}

void AMainWnd::ReadSettingsFile() {
  settings.Load(settingsFile.c_str());
  if (settings.ReadToEnd()) return;
  std::fprintf(stderr, "velloria_setup: %s\n", settings.StopMessage(settingsFile).c_str());
  ShowFileNotice();
}

// In the title band: the file did not read to its end, and where its copy goes.
void AMainWnd::ShowFileNotice() {
  auto notice = std::make_unique<OClip>();
  notice->AddFrame(new OBitmap(1, 1));  // NOLINT(cppcoreguidelines-owning-memory): the clip owns its frames
  SetNoteText(notice.get(), {settings.StopNote(FileName(settingsFile)), "a copy goes to " + FileName(BackupFile())},
              ANoteLook{kNoticeText, kTitleBand, 8, true});
  notice->x = areaWidth - notice->width - kNoticeRight;
  notice->y = kNoticeY;
  fileNotice = TakeClip(notice);
}

// The swatch, the level bars and the pencil types, showing the settings read.
void AMainWnd::PlaceSettingControls(const OSettings& read, const OClip& checkBox) {
  auto swatch = std::make_unique<OClip>();
  auto* swatchFrame = new OBitmap;  // NOLINT(cppcoreguidelines-owning-memory): the swatch's frame (AddFrame below)
  swatchFrame->Create(kSwatchSide, kSwatchSide, read.pencilColor);
  swatch->AddFrame(swatchFrame);
  swatch->x = kSwatchX;
  swatch->y = kSwatchY;
  colorSwatch = TakeClip(swatch);

  speedBar = std::make_unique<AProgressBar>(this, kLevelBarBoxes, kLevelBarX, kSpeedBarY, 0, 0, &checkBox);
  speedBar->SetLevel((read.drawSpeed - kDrawSpeedSetting.low) / 10);
  contrastBar = std::make_unique<AProgressBar>(this, kLevelBarBoxes, kLevelBarX, kContrastBarY, 0, 0, &checkBox);
  contrastBar->SetLevel(read.contrast - kContrastSetting.low);
  pencilTypeGroup = std::make_unique<ARadioGroup>(this, std::vector<const OClip*>{&checkBox, &checkBox, &checkBox},
                                                  kLeftColumnX, kPencilGroupY, 0, kPencilRowPitch - checkBox.height);
  pencilTypeGroup->Select(read.pencilType);
}

void AMainWnd::Update(int elapsed) {
  if (folderRow) folderRow->TakeAnswer();
  if (webPage.Poll() == platform::DesktopOpening::State::Failed) TellWebPageFailed();
  OEngine::Update(elapsed);
  if (folderRow) folderRow->RepaintIfChanged();
}

OClipControl* AMainWnd::LeftButtonUp(int x, int y) {
  // The base class goes first because its result is what the bars and the radio group are handed.
  OClipControl* r = OEngine::LeftButtonUp(x, y);
  if (pencilTypeGroup) pencilTypeGroup->SelectControl(r);
  if (speedBar) speedBar->SelectControl(r);
  if (contrastBar) contrastBar->SelectControl(r);
  return r;
}

int AMainWnd::KeyDown(int key, int modifiers) {
  const int result = OEngine::KeyDown(key, modifiers);
  if ((key == keys::kEnter || key == keys::kEscape) && window) window->Close();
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
  // Inside the block of cells, its first column and row left out, and on a
  // cell rather than in a gap between cells.
  if (!(kPaletteCellsX < dx && dx < paletteButton->width - kPaletteMargin && kPaletteCellsY < dy &&
        dy < paletteButton->height - kPaletteMargin))
    return;
  if ((dx - kPaletteCellsX) % kPalettePitch >= kPaletteCell || (dy - kPaletteCellsY) % kPalettePitch >= kPaletteCell)
    return;
  if (paletteButton->frames.empty() || !colorSwatch) return;
  const OBitmap* palette = paletteButton->frames[0];
  if (dx >= palette->Width() || dy >= palette->Height()) return;
  colorSwatch->frames[0]->Create(kSwatchSide, kSwatchSide, palette->PixelAt(dx, dy));
  colorSwatch->drawnVisible = false;
}

bool AMainWnd::SaveSettings() {
  if (!loaded) return true;
  const OBitmap* swatch = colorSwatch->frames[0];
  if (!settings.ReadToEnd()) {
    // What could not be read is not thrown away with the rest of the old file.
    std::string error;
    if (!platform::CopyFileReplacing(settingsFile, BackupFile(), &error)) {
      settings.saveError =
          "the old file could not be kept as " + BackupFile() + " (" + error + "), so it was left as it is";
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
