// The real settings program on a private Xvfb server, driven with xdotool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/clip.h"
#include "platform/files.h"
#include "setup/folder_row.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"
#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb_fixture.h"

namespace {

class SetupOnX11 : public OnXvfb<1024, 768> {
 protected:
  // True once a window whose name or class holds `name` is on the screen.
  bool Shown(const std::string& name) { return WindowTree().find(name) != std::string::npos; }
  bool WindowViewable() {
    return CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -name 'Velloria grafitel setup' 2>/dev/null")
               .find("IsViewable") != std::string::npos;
  }
  // A data folder of its own: the built skins, no intro and no clips (what
  // the renderer draws there comes from the photo folder), and the settings
  // given.
  std::string DataFolder(const std::string& name, const std::string& settings) {
    const std::string dir = ScratchDir() + "/" + name;
    platform::MakeDirectories(dir + "/clp");
    symlink((std::string(VELLORIA_DATA_DIR) + "/sclps").c_str(), (dir + "/sclps").c_str());
    platform::WriteFileReplacing(dir + "/velloria.ini", settings);
    return dir;
  }
  // The settings window's client area as it is on the screen now.
  PpmImage Window() {
    PpmImage screen, window;
    ReadScreen(server->Name(), &screen);
    window.width = 399;
    window.height = 350;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 399; ++x)
        window.pixels.push_back(screen.pixels[static_cast<std::size_t>(209 + y) * 1024 + 312 + x]);
    return window;
  }
  // Waits for the window's first paint: the title band's dark graphite.
  bool Painted() {
    return WaitUntil([&] { return ScreenPixel(server->Name(), 312 + 5, 209 + 5) == 0x3A3633u; });
  }
  // Clicks the OK button of the message box in the middle of the screen
  // once the box has painted it: the box takes clicks from then on.
  bool ClickOk() {
    const bool shown = WaitUntil([&] {
      PpmImage screen;
      // The button's top and bottom edges and its face, at its middle.
      return ReadScreen(server->Name(), &screen) && screen.At(512, 393) == 0x707070u &&
             screen.At(512, 396) == 0xE0E0E0u && screen.At(512, 420) == 0x707070u;
    });
    return shown && X("xdotool mousemove 512 407 click 1") == 0;
  }
  // Clicks the web-link button (centred in the bottom row, left of Close)
  // of the painted window, closes the message box it should bring up with
  // OK, then the window with Escape: what the window said on stderr
  // (`errors`), "" when no box came.
  std::string WebPageMessage(ChildProcess& setup, const std::string& errors) {
    X("xdotool mousemove 459 540 click 1");  // At(147, 331)
    const bool box = WaitUntil([&] { return Shown("MessageBox"); });
    EXPECT_TRUE(box) << "no message box";
    EXPECT_TRUE(box && ClickOk());
    EXPECT_TRUE(WaitUntil([&] { return !Shown("MessageBox"); }));
    X("xdotool mousemove 512 409 key Escape");  // At(200, 200), off the box
    EXPECT_EQ(setup.Wait(10000), 0);
    std::string told;
    platform::ReadWholeFile(errors, &told);
    return box ? told : "";
  }
};

// The window opens centred: its client area starts at (312, 209).
std::string At(int x, int y) { return std::to_string(312 + x) + " " + std::to_string(209 + y); }

// Pixels of a part of the window that pass a test.
int Count(const PpmImage& window, int left, int top, int right, int bottom, bool (*test)(std::uint32_t)) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += test(window.pixels[static_cast<std::size_t>(y) * window.width + x]);
  return n;
}
// The field's text: dark graphite.
bool Ink(std::uint32_t p) { return (p & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80; }
// The status line's warning: a brick red.
bool Warning(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF) - static_cast<int>(p & 0xFF) > 80; }
int FieldInk(const PpmImage& w) {
  return Count(w, kFolderFieldX + 3, kFolderFieldY + 3, kFolderFieldX + kFolderFieldWidth - 3,
               kFolderFieldY + kFolderFieldHeight - 3, Ink);
}
int StatusWarning(const PpmImage& w) {
  return Count(w, kFolderFieldX, kFolderStatusY, kFolderFieldX + kFolderFieldWidth, kFolderStatusY + 14, Warning);
}
std::string FieldCentre() { return At(kFolderFieldX + kFolderFieldWidth / 2, kFolderFieldY + kFolderFieldHeight / 2); }
std::string BrowseCentre() { return At(kBrowseX + kBrowseWidth / 2, kBrowseY + kBrowseHeight / 2); }

TEST_F(SetupOnX11, ClicksThenEscapeWriteTheSettings) {
  const std::string dir = ScratchDir() + "/setup-x11";
  platform::MakeDirectories(dir);
  symlink((std::string(VELLORIA_DATA_DIR) + "/sclps").c_str(), (dir + "/sclps").c_str());
  ChildProcess p({BinPath("velloria_setup")}, dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(WaitUntil([&] { return WindowViewable(); }));
  // Mapped comes before painted: the title band's dark graphite at the
  // window's top-left shows once the first paint is on the screen.
  PpmImage screen;
  const auto titleBand = [&] { return screen.pixels[static_cast<std::size_t>(209 + 5) * 1024 + 312 + 5]; };
  WaitUntil([&] { return ReadScreen(server->Name(), &screen) && titleBand() == 0x3A3633u; });
  ASSERT_EQ(screen.pixels.size(), 1024u * 768u);
  platform::WritePpm(dir + "/settings-window.ppm", screen.width, screen.height, screen.pixels.data());
  EXPECT_EQ(titleBand(), 0x3A3633u);
  // The last contrast box, the first speed box, "One colour", then a palette cell.
  for (const std::string& at : {At(330, 40), At(218, 80), At(35, 189), At(184 + 8 + 29 * 3, 114 + 11 + 29)}) {
    ASSERT_EQ(X("xdotool mousemove " + at + " click 1"), 0);
  }
  ASSERT_EQ(X("xdotool key Escape"), 0);
  ASSERT_EQ(p.Wait(5000), 0);
  std::string saved;
  ASSERT_TRUE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
  EXPECT_EQ(saved, "Contrast=31\r\nDrawSpeed=30\r\nPencilColor=16646144\r\nPencilType=1\r\n");
}

TEST_F(SetupOnX11, WindowDestroyedByAnotherProgramSavesAndEnds) {
  const std::string dir = ScratchDir() + "/setup-x11-destroyed";
  platform::MakeDirectories(dir);
  symlink((std::string(VELLORIA_DATA_DIR) + "/sclps").c_str(), (dir + "/sclps").c_str());
  ChildProcess p({BinPath("velloria_setup")}, dir, {"DISPLAY=" + server->Name()});
  int destroyed = 0;
  WaitUntil([&] { return (destroyed = DestroyWindowsOfClass(server->Name(), "velloria_setup")) != 0; });
  ASSERT_EQ(destroyed, 1);
  EXPECT_EQ(p.Wait(3000), 0);
  std::string saved;
  EXPECT_TRUE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
  EXPECT_NE(saved.find("DrawSpeed="), std::string::npos);
}

TEST_F(SetupOnX11, MissingSkinShowsTheMessageAndEndsWith255) {
  const std::string dir = ScratchDir() + "/setup-x11-no-skins";
  platform::MakeDirectories(dir);
  // Named as the data folder: a folder without skins would otherwise send
  // the program to the installed ones.
  ChildProcess p({BinPath("velloria_setup"), "--data", dir}, dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(WaitUntil([&] { return Shown("MessageBox"); }));
  EXPECT_TRUE(p.Running()) << "waits for the message to be dismissed";
  ASSERT_TRUE(ClickOk());
  EXPECT_EQ(p.Wait(3000), 255);
  std::string saved;
  EXPECT_FALSE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
}

// Where the settings file is something a plain save would break: the program
// writes what it can and, when nothing could be written, says so and ends
// with 1. (The read-only folder is in the settings file tests, as an
// ordinary user.)
TEST_F(SetupOnX11, SavingKeepsLinksModesAndSpecialFilesAndTellsAFailure) {
  const std::string saved = "Contrast=28\r\nDrawSpeed=100\r\nPencilColor=0\r\nPencilType=2\r\n";
  const std::string old = "DrawSpeed=100\r\n// a comment longer than the four lines that replace it, to be cut off\r\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& dir, const std::string& ini, const std::string& other)> make;
    int exitCode;
    mode_t type, mode;  // of what velloria.ini finally names afterwards
  };
  const Case cases[] = {
      {"link to a read-only file",
       [&](const std::string&, const std::string& ini, const std::string& other) {
         platform::WriteFileReplacing(other, old);
         chmod(other.c_str(), 0444);
         symlink(other.c_str(), ini.c_str());
       },
       0, S_IFREG, 0444},
      // A device that reads as empty, as /dev/null does.
      {"device",
       [](const std::string&, const std::string& ini, const std::string&) {
         mknod(ini.c_str(), S_IFCHR | 0644, makedev(1, 3));
       },
       1, S_IFCHR, 0644},
  };
  std::string leftOut;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = ScratchDir() + "/setup-save-" + c.name;
    platform::MakeDirectories(dir);
    const std::string ini = dir + "/velloria.ini", other = ScratchDir() + "/setup-save-target.ini";
    const std::string errors = ScratchDir() + "/setup-save-errors.txt";
    symlink((std::string(VELLORIA_DATA_DIR) + "/sclps").c_str(), (dir + "/sclps").c_str());
    c.make(dir, ini, other);
    struct stat st;
    if (c.type == S_IFCHR && lstat(ini.c_str(), &st) != 0) {
      leftOut = c.name;
      continue;
    }
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>" + errors, "sh"};
    argv.push_back(BinPath("velloria_setup"));
    ChildProcess p(argv, dir, {"DISPLAY=" + server->Name()});
    ASSERT_TRUE(WaitUntil([&] { return WindowViewable() || !p.Running(); })) << WindowTree();
    // Escape until the program has gone or tells why it cannot save.
    ASSERT_TRUE(WaitUntil([&] {
      X("xdotool mousemove " + At(200, 200) + " key Escape");
      return WaitUntil([&] { return !p.Running() || Shown("MessageBox"); }, 1000);
    }));
    std::string told;
    if (c.exitCode != 0) {
      ASSERT_TRUE(Shown("MessageBox"));
      ASSERT_TRUE(ClickOk());
    }
    EXPECT_EQ(p.Wait(10000), c.exitCode);
    platform::ReadWholeFile(errors, &told);
    if (c.exitCode != 0) {
      EXPECT_NE(told.find("velloria.ini"), std::string::npos) << told;
    }
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (S_ISREG(st.st_mode)) {
      std::string bytes;
      platform::ReadWholeFile(ini, &bytes);
      EXPECT_EQ(bytes, saved);
    }
  }
  if (!leftOut.empty()) GTEST_SKIP() << "no device node could be made here: the " << leftOut << " case was left out";
}

// The field shows the folder of the file, and that it does not exist;
// typing another and closing writes it; the renderer then draws from it.
TEST_F(SetupOnX11, TheFolderTypedIntoTheFieldIsSavedAndTheRendererDrawsFromIt) {
  const std::string dir = DataFolder("setup-x11-folder", "DrawSpeed=100\r\nPhotoFolder=\"/nowhere/old photos\"\r\n");
  const std::string photos = dir + "/my photos";
  platform::MakeDirectories(photos);
  ASSERT_EQ(std::system(("cp " + AssetPath("photos/coffee_600x400.jpg") + " '" + photos + "/'").c_str()), 0);
  ChildProcess setup({BinPath("velloria_setup")}, dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(Painted());
  ASSERT_TRUE(WaitUntil([&] { return FieldInk(Window()) > 40 && StatusWarning(Window()) > 20; }))
      << "the folder and \"There is no such folder.\" are shown";
  const int oldInk = FieldInk(Window());
  // The caret starts at the front of the text: End, then rub the old folder out.
  X("xdotool mousemove " + FieldCentre() + " click 1 key End key --repeat " +
    std::to_string(std::string("/nowhere/old photos").size()) + " --delay 10 BackSpace");
  EXPECT_TRUE(WaitUntil([&] { return FieldInk(Window()) < 10; })) << "the old folder is gone from the field";
  X("xdotool type --delay 10 '" + photos + "'");
  EXPECT_TRUE(WaitUntil([&] {
    const PpmImage w = Window();
    return FieldInk(w) > 40 && FieldInk(w) != oldInk && StatusWarning(w) == 0;
  })) << "the new folder is shown, and it exists";
  X("xdotool key Return");
  ASSERT_EQ(setup.Wait(10000), 0);
  std::string saved;
  ASSERT_TRUE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
  EXPECT_NE(saved.find("PhotoFolder=\"" + photos + "\"\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("DrawSpeed=100\r\n"), std::string::npos) << saved;

  // No clips and no intro: what appears on the paper is drawn from the
  // photo, and with no photo the renderer would end with 255.
  ChildProcess renderer({BinPath("velloria")}, dir, {"DISPLAY=" + server->Name()});
  auto strokes = [&] {
    PpmImage screen;
    ReadScreen(server->Name(), &screen);
    int n = 0;
    for (std::uint32_t p : screen.pixels) n += ChannelDistance(p, 0xE4D5C2u) > 50;
    return n;
  };
  EXPECT_TRUE(WaitUntil([&] { return strokes() > 2000 || !renderer.Running(); }, 60000));
  ASSERT_TRUE(renderer.Running()) << "the renderer found no picture";
  X("xdotool key a");
  EXPECT_EQ(renderer.Wait(10000), 0);
}

// Browse opens zenity's folder dialog; the folder chosen there fills the field.
// The field shows the front of a long path: the folder before is one whose
// front differs from the chosen one's (any folder of the scratch folder
// looks the same there, /tmp/velloria-test-... to the field's end).
TEST_F(SetupOnX11, BrowseThroughZenityFillsTheField) {
  ASSERT_EQ(std::system("command -v zenity >/dev/null"), 0) << "scripts/setup.sh installs zenity";
  const std::string dir = DataFolder("setup-x11-browse", "PhotoFolder=\"/usr/local\"\r\n");
  const std::string chosen = dir + "/chosen folder";
  platform::MakeDirectories(chosen);
  ChildProcess setup({BinPath("velloria_setup")}, dir, {"DISPLAY=" + server->Name(), "NO_AT_BRIDGE=1"});
  ASSERT_TRUE(Painted()) << "the window never painted";
  ASSERT_TRUE(WaitUntil([&] { return FieldInk(Window()) > 40; })) << "no folder in the field";
  const int oldInk = FieldInk(Window());
  X("xdotool mousemove " + BrowseCentre() + " click 1");
  const std::string find = "DISPLAY=" + server->Name() + " xdotool search --name '^Photo folder$' 2>/dev/null";
  std::string dialog;
  ASSERT_TRUE(WaitUntil([&] { return !(dialog = CaptureOutput(find)).empty(); }, 60000)) << "no folder dialog";
  dialog = dialog.substr(0, dialog.find('\n'));
  EXPECT_TRUE(setup.Running());
  // Keys reach the dialog once it is on the screen and has the keyboard; it
  // takes them in order: the location bar, the path typed, Enter chooses it.
  ASSERT_TRUE(WaitUntil([&] {
    return CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -id " + dialog).find("IsViewable") !=
           std::string::npos;
  })) << "the folder dialog is not shown";
  X("xdotool windowfocus --sync " + dialog + " key ctrl+l type --delay 10 '" + chosen + "'");
  X("xdotool key Return");
  EXPECT_TRUE(WaitUntil([&] { return CaptureOutput(find).empty(); }, 30000)) << "the dialog stays up";
  int ink = 0;
  EXPECT_TRUE(WaitUntil([&] {
    ink = FieldInk(Window());
    return ink > 40 && ink != oldInk;
  })) << "the field shows the chosen folder: "
      << ink << " pixels of ink, " << oldInk << " before";
  X("xdotool mousemove " + At(200, 200) + " key Escape");
  ASSERT_EQ(setup.Wait(10000), 0);
  std::string saved;
  ASSERT_TRUE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
  EXPECT_NE(saved.find("PhotoFolder=\"" + chosen + "\"\r\n"), std::string::npos) << saved;
}

// With neither a folder chooser nor xdg-open on PATH: no Browse button, and
// the web-link button shows the page's address.
TEST_F(SetupOnX11, WithoutHelperProgramsNoBrowseButtonAndTheAddressInABox) {
  const std::string dir = DataFolder("setup-x11-bare", "");
  const std::string errors = dir + "/errors.txt";
  ChildProcess setup({"/bin/sh", "-c", "PATH=/nonexistent exec \"$0\" 2>'" + errors + "'", BinPath("velloria_setup")},
                     dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(Painted());
  OClip background;
  ASSERT_TRUE(background.Load((dir + "/sclps/mnbck.clp").c_str()));
  PpmImage window;
  ASSERT_TRUE(WaitUntil([&] {
    window = Window();
    return FieldInk(window) == 0;
  }));
  int differing = 0;
  for (int y = kBrowseY; y < kBrowseY + kBrowseHeight; ++y)
    for (int x = kBrowseX; x < kBrowseX + kBrowseWidth; ++x)
      differing += window.pixels[static_cast<std::size_t>(y) * 399 + x] !=
                   static_cast<std::uint32_t>(background.frames[0]->PixelAt(x, y));
  EXPECT_EQ(differing, 0) << "only the skin where the Browse button would be";
  EXPECT_NE(WebPageMessage(setup, errors).find("https://"), std::string::npos);
}

// A taskbar matches the window to its menu entry by its class: WM_CLASS
// as the X server holds it is the entry's StartupWMClass.
TEST_F(SetupOnX11, WindowClassIsTheDesktopEntrysStartupWMClass) {
  std::string entry;
  ASSERT_TRUE(platform::ReadWholeFile(std::string(VELLORIA_SOURCE_DIR) + "/packaging/velloria_setup.desktop", &entry));
  const std::size_t at = entry.find("\nStartupWMClass=");
  ASSERT_NE(at, std::string::npos) << entry;
  const std::string wmClass = entry.substr(at + 16, entry.find('\n', at + 1) - at - 16);
  const std::string dir = DataFolder("setup-x11-class", "");
  ChildProcess setup({BinPath("velloria_setup")}, dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(Painted());
  EXPECT_EQ(CaptureOutput("DISPLAY=" + server->Name() + " xprop -name 'Velloria grafitel setup' WM_CLASS"),
            "WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"\n");
  X("xdotool key Escape");
  EXPECT_EQ(setup.Wait(10000), 0);
}

// xdg-open that finds no browser says so only by its exit status (3: no
// program for it): the window then shows the page's address.
TEST_F(SetupOnX11, WebPageWithoutABrowserShowsTheAddress) {
  const std::string dir = DataFolder("setup-x11-no-browser", "");
  platform::MakeDirectories(dir + "/bin");
  ASSERT_TRUE(platform::WriteFileReplacing(dir + "/bin/xdg-open", "#!/bin/sh\necho \"$1\" > \"$0.asked\"\nexit 3\n"));
  chmod((dir + "/bin/xdg-open").c_str(), 0755);
  const std::string errors = dir + "/errors.txt";
  ChildProcess setup(
      {"/bin/sh", "-c", "PATH=\"$1:$PATH\" exec \"$0\" 2>'" + errors + "'", BinPath("velloria_setup"), dir + "/bin"},
      dir, {"DISPLAY=" + server->Name()});
  ASSERT_TRUE(Painted());
  EXPECT_NE(WebPageMessage(setup, errors).find("Our web page is https://"), std::string::npos);
  std::string asked;
  EXPECT_TRUE(platform::ReadWholeFile(dir + "/bin/xdg-open.asked", &asked));
  EXPECT_EQ(asked.rfind("https://", 0), 0u) << asked;
}

}  // namespace
