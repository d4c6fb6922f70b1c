// The Windows programs as a Windows user gets them, under wine64: any file
// name, the ZIP unpacked wherever the user likes, and the installer with its
// per-user settings and its uninstaller.
#include <glob.h>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "tests/support/file_bytes.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/wine_fixture.h"

namespace {

// Removes a folder of the test's own when the test ends, pass or fail.
struct RemovedAtEnd {
  std::string path;
  ~RemovedAtEnd() { std::system(("rm -rf '" + path + "'").c_str()); }
};

int Shell(const std::string& command) { return std::system(command.c_str()); }

// Pixels of strokes in a red pencil: red well above green and blue (the
// paper is 228, 213, 194).
int RedPixels(const PpmImage& screen) {
  int count = 0;
  for (std::uint32_t p : screen.pixels) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    count += r > g + 60 && r > b + 60;
  }
  return count;
}

// A Windows console program's output, its CR LF line ends made LF.
std::string WindowsOutput(const std::string& command) {
  std::string text = CaptureOutput(command);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The first path that `pattern` matches, "" when none does.
std::string FirstMatch(const std::string& pattern) {
  glob_t found;
  std::string path;
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0) path = found.gl_pathv[0];
  globfree(&found);
  return path;
}

// The settings window opens centred, its client area at (312, 209); the
// dark title band shows once it is painted.
constexpr std::uint32_t kTitleBand = 0x3A3633u;
std::string SettingsAt(int x, int y) { return std::to_string(312 + x) + " " + std::to_string(209 + y); }

// A photo folder named in velloria.ini through a variable of the system,
// the folder and the photo named with letters outside any ANSI code page
// and with blanks.
TEST_F(Wine, RendererDrawsAPhotoFolderWithNonAsciiNamesAndBlanks) {
  const std::string dir = Folder("renderer-unicode");
  RemovedAtEnd removed{dir};
  const std::string photos = dir + "/\xC5\x81\xC4\x85ka \xE5\x86\x99\xE7\x9C\x9F";  // "Łąka 写真"
  ASSERT_EQ(Shell("rm -rf '" + dir + "/clp' && mkdir '" + dir + "/clp' '" + photos + "' && cp " +
                  AssetPath("photos/coffee_600x400.jpg") + " '" + photos +
                  "/Zdj\xC4\x99"
                  "cie \xE5\x86\x99 1.jpg'"),
            0);
  ASSERT_TRUE(platform::WriteFileReplacing(
      dir + "/velloria.ini", "PhotoFolder=\"%VELLORIA_TEST_FOLDER%/\xC5\x81\xC4\x85ka \xE5\x86\x99\xE7\x9C\x9F\"\r\n"));
  std::vector<std::string> argv = {Env("WINE"), "velloria.exe"};
  const std::string errors = dir + "/stderr.txt";
  ChildProcess renderer(argv, dir, {"DISPLAY=" + server->Name(), "VELLORIA_TEST_FOLDER=" + WindowsPath(dir)}, errors);
  EXPECT_TRUE(WaitUntil([&] { return Pixel(1, 1) == kPaper; }, 60000));
  EXPECT_TRUE(StrokesGrow(60000)) << "the photo was not drawn";
  ASSERT_EQ(renderer.Wait(0), -1) << "ended: the photo was not found\n" << FileBytes(errors);
  X("xdotool key a");
  EXPECT_EQ(renderer.Wait(30000), 0) << FileBytes(errors);
}

// A folder of WebP photos is drawn; HEIC photos are told to be read on
// Linux only, one line each, and a folder of nothing else ends with 255.
TEST_F(Wine, RendererDrawsWebpPhotosAndTellsHeicIsForLinux) {
  const std::string dir = Folder("renderer-webp");
  RemovedAtEnd removed{dir};
  ASSERT_EQ(Shell("rm -rf '" + dir + "/clp' && mkdir '" + dir + "/clp' '" + dir + "/webp' '" + dir + "/heic'"), 0);
  ASSERT_TRUE(ConvertPhoto(AssetPath("photos/chelsea_cat_451x300.jpg"), dir + "/webp/cat.webp"));
  ASSERT_TRUE(ConvertPhoto(AssetPath("photos/coffee_600x400.jpg"), dir + "/heic/coffee.heic"));
  const std::string errors = dir + "/stderr.txt";
  {
    ChildProcess renderer({Env("WINE"), "velloria.exe", "-photos", WindowsPath(dir + "/webp")}, dir,
                          {"DISPLAY=" + server->Name()}, errors);
    EXPECT_TRUE(WaitUntil([&] { return Pixel(1, 1) == kPaper; }, 60000));
    EXPECT_TRUE(StrokesGrow(60000)) << "the photo was not drawn";
    ASSERT_EQ(renderer.Wait(0), -1) << "ended: the photo was not drawn\n" << FileBytes(errors);
    X("xdotool key a");
    EXPECT_EQ(renderer.Wait(30000), 0) << FileBytes(errors);
  }
  const std::string heicErrors = dir + "/heic-stderr.txt";
  ChildProcess heic({Env("WINE"), "velloria.exe", "-photos", WindowsPath(dir + "/heic")}, dir,
                    {"DISPLAY=" + server->Name()}, heicErrors);
  EXPECT_EQ(heic.Wait(60000), 255) << FileBytes(heicErrors);
  EXPECT_NE(FileBytes(heicErrors).find("coffee.heic: HEIC photos are read on Linux only for now"), std::string::npos)
      << FileBytes(heicErrors);
}

// The ZIP unpacked as its README says, into a folder with blanks in its
// path: the loader, started from elsewhere as the system starts it, runs the
// renderer (/s) and the settings program (/c), which keeps its settings in
// the unpacked folder.
TEST_F(Wine, ZipUnpackedIntoAFolderWithBlanksRunsAndConfigures) {
  const std::string base = ScratchDir() + "/zip user/My Programs";
  RemovedAtEnd removed{ScratchDir() + "/zip user"};
  ASSERT_EQ(
      Shell("mkdir -p '" + base + "' && cd '" + base + "' && cmake -E tar xf '" + Env("VELLORIA_WINDOWS_ZIP") + "'"),
      0);
  const std::string folder = FirstMatch(base + "/velloria-grafitel-windows-*");
  ASSERT_FALSE(folder.empty()) << "no top folder in the ZIP";
  const std::string loaderPath = WindowsPath(folder + "/grafitel.scr");
  // Started by its bare name, the renderer's command line is that name.
  const std::string rendererProcess = "^velloria\\.exe";
  {
    ChildProcess loader = Run(ScratchDir(), {loaderPath, "/s"});
    std::string missing;
    EXPECT_TRUE(WaitUntilAll(
        {{"the renderer running", [&] { return AnyProcessMentions(rendererProcess); }},
         {"the cover",
          [&] {
            return CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -children").find("\"grafitel.scr\"") !=
                   std::string::npos;
          }}},
        60000, &missing))
        << "no cover with the renderer running; missing: " << missing;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(CaptureOutput("DISPLAY=" + server->Name() + " xdotool getmouselocation").c_str(), "x:%d y:%d",
                          &x, &y),
              2);
    // Back and forth by 5 pixels: a move from wherever the loader noted the
    // pointer once its start was done.
    int step = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
          X("xdotool mousemove " + std::to_string(x + 5 * (step++ % 2 == 0)) + " " + std::to_string(y));
          return loader.Wait(200) != -1;
        },
        30000));
    EXPECT_EQ(loader.Wait(0), 0);
    EXPECT_TRUE(WaitUntil([&] { return !AnyProcessMentions(rendererProcess); }, 30000));
  }
  ChildProcess loader = Run(ScratchDir(), {loaderPath, "/c"});
  EXPECT_TRUE(WaitUntil([&] { return Pixel(312 + 5, 209 + 5) == kTitleBand; }, 60000)) << "no settings window";
  X("xdotool key Escape");
  EXPECT_EQ(loader.Wait(30000), 0);
  EXPECT_TRUE(platform::IsRegularFile(folder + "/velloria.ini")) << "the settings were not kept in the folder";
}

// The installer, silent: the programs in Program Files, the screen saver and
// its configuration in the system folder (where the Screen Saver dialog
// lists it, by its string 1), the Start-menu entry and the uninstaller's
// registry entry. The settings program started by the installed loader
// saves into the user's %APPDATA%, and the installed renderer draws with
// that pencil. The silent uninstaller takes away all it installed and leaves
// the user's settings.
TEST_F(Wine, InstallerPutsTheSaverInPlaceSettingsGoPerUserUninstallerKeepsThem) {
  const std::string drive = Env("WINEPREFIX") + "/drive_c";
  const std::string installed = drive + "/Program Files/Velloria Grafitel";
  const std::string system = drive + "/windows/system32";
  const std::string menuEntry =
      drive + "/ProgramData/Microsoft/Windows/Start Menu/Programs/Velloria Grafitel Settings.lnk";
  const std::string key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelloriaGrafitel";
  const std::string wine = "'" + Env("WINE") + "'";
  auto registry = [&](const char* value) {
    return WindowsOutput(wine + " reg query '" + key + "' /v " + value + " 2>/dev/null");
  };
  {
    // Unattended: no page, no window, at any moment of the run.
    ChildProcess setup = Run(ScratchDir(), {Env("VELLORIA_INSTALLER"), "/S"});
    bool windowShown = false;
    WaitUntil(
        [&] {
          windowShown = windowShown || WindowTree().find("Velloria Grafitel Setup") != std::string::npos;
          return !setup.Running();
        },
        300000);
    EXPECT_FALSE(windowShown) << "the silent installer showed a window";
    ASSERT_EQ(setup.Wait(1000), 0);
  }
  const std::vector<std::string> installedFiles = {installed + "/velloria.exe",
                                                   installed + "/velloria_setup.exe",
                                                   installed + "/intro.clp",
                                                   installed + "/README.txt",
                                                   installed + "/installed.txt",
                                                   installed + "/uninstall.exe",
                                                   installed + "/licences/libjpeg-turbo.txt",
                                                   installed + "/licences/zlib.txt",
                                                   installed + "/licences/libpng.txt",
                                                   installed + "/licences/libwebp.txt",
                                                   installed + "/licences/photos.txt",
                                                   installed + "/licences/velloria-grafitel.txt",
                                                   system + "/grafitel.scr",
                                                   system + "/kestrune.ini",
                                                   menuEntry};
  for (const std::string& file : installedFiles) EXPECT_TRUE(platform::IsRegularFile(file)) << file;
  EXPECT_FALSE(FirstMatch(installed + "/clp/*.clp").empty());
  EXPECT_FALSE(FirstMatch(installed + "/sclps/*.clp").empty());
  EXPECT_NE(registry("DisplayName").find("Velloria Grafitel"), std::string::npos);
  EXPECT_NE(registry("UninstallString").find("Velloria Grafitel\\uninstall.exe"), std::string::npos);

  // What the system reads from the three programs.
  const std::string probe = wine + " '" + Env("VELLORIA_RESOURCE_PROBE") + "' ";
  const std::string saver = WindowsOutput(probe + "'C:\\windows\\system32\\grafitel.scr'");
  EXPECT_NE(saver.find("string 1: Velloria Grafitel\n"), std::string::npos) << saver;
  EXPECT_NE(saver.find("icon group 101: yes"), std::string::npos) << saver;
  EXPECT_NE(saver.find("type 255: 09 04 00 00\n"), std::string::npos) << saver;
  for (const char* program : {"velloria.exe", "velloria_setup.exe"}) {
    const std::string found = WindowsOutput(probe + "'C:\\Program Files\\Velloria Grafitel\\" + program + "'");
    EXPECT_NE(found.find("icon group 101: yes\nicon group 102: yes"), std::string::npos) << program << ": " << found;
  }

  // "One colour", then a red cell of the palette, then Escape, which saves.
  {
    ChildProcess loader = Run(ScratchDir(), {"C:\\windows\\system32\\grafitel.scr", "/c"});
    ASSERT_TRUE(WaitUntil([&] { return Pixel(312 + 5, 209 + 5) == kTitleBand; }, 60000)) << "no settings window";
    for (const std::string& at : {SettingsAt(35, 189), SettingsAt(184 + 8 + 29 * 3, 114 + 11 + 29)})
      X("xdotool mousemove " + at + " click 1");
    X("xdotool key Escape");
    EXPECT_EQ(loader.Wait(30000), 0);
  }
  const std::string settings = FirstMatch(drive + "/users/*/AppData/Roaming/velloria/velloria.ini");
  ASSERT_FALSE(settings.empty()) << "no velloria.ini in %APPDATA%\\velloria";
  std::string saved;
  ASSERT_TRUE(platform::ReadWholeFile(settings, &saved));
  EXPECT_NE(saved.find("PencilColor=16646144\r\nPencilType=1\r\n"), std::string::npos) << saved;
  EXPECT_FALSE(platform::PathExists(installed + "/velloria.ini"));
  {
    ChildProcess renderer = Run(ScratchDir(), {"C:\\Program Files\\Velloria Grafitel\\velloria.exe"});
    EXPECT_TRUE(WaitUntil([&] { return RedPixels(Screen()) > 500; }, 90000)) << "no strokes in the red pencil";
    X("xdotool key a");
    EXPECT_EQ(renderer.Wait(30000), 0);
  }

  {
    ChildProcess uninstall = Run(ScratchDir(), {"C:\\Program Files\\Velloria Grafitel\\uninstall.exe", "/S"});
    EXPECT_EQ(uninstall.Wait(120000), 0);
  }
  // The uninstaller works from a copy of itself that outlives the first
  // process: everything is done once the prefix's programs have all ended.
  const std::string wineserver = "'" + platform::FolderOf(Env("WINE")) + "/wineserver'";
  ASSERT_EQ(Shell(wineserver + " -w"), 0);
  Shell(wineserver + " -p2 </dev/null >/dev/null 2>&1");
  for (const std::string& file : installedFiles) EXPECT_FALSE(platform::PathExists(file)) << file;
  EXPECT_FALSE(platform::PathExists(installed));
  EXPECT_EQ(registry("DisplayName").find("Velloria Grafitel"), std::string::npos);
  EXPECT_TRUE(platform::IsRegularFile(settings)) << "the user's settings went with the program";
}

// The installer as a person clicks through it: welcome, our licence, the
// third-party notices, the folder, then the finish page, whose option opens
// the Screen Saver settings. Wine has no display panel (desk.cpl): a
// stand-in of it notes the command line control.exe was started with. The
// pages are read through the system (window_texts) and photographed into
// the test's folder (VELLORIA_KEEP_TEST_FILES=1 keeps them). The uninstall
// entry carries version, publisher and size; the installer has our icon.
TEST_F(Wine, InstallerShowsItsPagesInOrderAndItsFinishOpensTheScreenSaverSettings) {
  const std::string drive = Env("WINEPREFIX") + "/drive_c";
  const std::string wine = "'" + Env("WINE") + "'";
  RemovedAtEnd panel{drive + "/windows/system32/desk.cpl"};
  ASSERT_EQ(Shell("cp '" + Env("VELLORIA_STAND_IN_PANEL") + "' '" + panel.path + "'"), 0);
  const std::string mark = ScratchDir() + "/control-panel.txt";
  auto page = [&] {
    return WindowsOutput("DISPLAY=" + server->Name() + " " + wine + " '" + Env("VELLORIA_WINDOW_TEXTS") +
                         "' 'Velloria Grafitel Setup' 2>/dev/null");
  };
  // Clicks the button of that text: its line is "Button X,Y WxH - TEXT".
  auto click = [&](const std::string& shown, const std::string& button) {
    const std::size_t end = shown.find(" - " + button + "\n");
    const std::size_t start = shown.rfind("Button ", end);
    if (end == std::string::npos || start == std::string::npos) return false;
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(shown.c_str() + start, "Button %d,%d %dx%d", &x, &y, &w, &h) != 4) return false;
    return X("xdotool mousemove " + std::to_string(x + w / 2) + " " + std::to_string(y + h / 2) + " click 1") == 0;
  };
  ChildProcess setup({Env("WINE"), Env("VELLORIA_INSTALLER")}, ScratchDir(),
                     {"DISPLAY=" + server->Name(), "VELLORIA_CONTROL_PANEL_MARK=" + WindowsPath(mark)});
  const struct {
    const char* shows;
    const char* button;
  } pages[] = {
      {"Welcome to Velloria Grafitel Setup", "&Next >"},
      {"Velloria Grafitel is free software under the MIT licence.", "&Next >"},
      {"Third-party notices", "&Next >"},
      {"Choose Install Location", "&Install"},
      {"[x] Open the Screen Saver settings", "&Finish"},
  };
  int number = 0;
  for (const auto& p : pages) {
    SCOPED_TRACE(p.shows);
    std::string shown;
    ASSERT_TRUE(WaitUntil([&] { return (shown = page()).find(p.shows) != std::string::npos; }, 120000)) << shown;
    Shell("xwd -root -silent -display " + server->Name() + " | /usr/bin/convert xwd:- " + ScratchDir() +
          "/installer-page-" + std::to_string(++number) + ".png");
    ASSERT_TRUE(click(shown, p.button)) << shown;
  }
  EXPECT_EQ(setup.Wait(60000), 0);
  std::string opened;
  EXPECT_TRUE(WaitUntil([&] { return platform::ReadWholeFile(mark, &opened) && !opened.empty(); }, 60000))
      << "the Screen Saver settings were not opened";
  EXPECT_NE(opened.find("desk.cpl,,@screensaver"), std::string::npos) << opened;

  const std::string key = "'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelloriaGrafitel'";
  const std::string entry = WindowsOutput(wine + " reg query " + key + " 2>/dev/null");
  EXPECT_NE(entry.find("DisplayVersion    REG_SZ    " VELLORIA_VERSION "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Publisher    REG_SZ    the Velloria Grafitel developers\n"), std::string::npos) << entry;
  const std::string sizeLine = "EstimatedSize    REG_DWORD    0x";
  const std::size_t size = entry.find(sizeLine);
  ASSERT_NE(size, std::string::npos) << entry;
  const long kib = std::strtol(entry.c_str() + size + sizeLine.size(), nullptr, 16);
  EXPECT_GT(kib, 1000) << entry;  // the programs and pictures: some MiB
  EXPECT_LT(kib, 100000) << entry;
  const std::string probed = WindowsOutput(wine + " '" + Env("VELLORIA_RESOURCE_PROBE") + "' '" +
                                           WindowsPath(Env("VELLORIA_INSTALLER")) + "'");
  EXPECT_NE(probed.find("icon group 103 sides: 32 48 256\n"), std::string::npos) << probed;

  {
    ChildProcess uninstall = Run(ScratchDir(), {"C:\\Program Files\\Velloria Grafitel\\uninstall.exe", "/S"});
    EXPECT_EQ(uninstall.Wait(120000), 0);
  }
  const std::string wineserver = "'" + platform::FolderOf(Env("WINE")) + "/wineserver'";
  EXPECT_EQ(Shell(wineserver + " -w"), 0);
  EXPECT_FALSE(platform::PathExists(drive + "/Program Files/Velloria Grafitel"));
}

}  // namespace
