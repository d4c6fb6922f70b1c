// The Windows programs of a cross build under wine64: the renderer, the
// loader's run and the settings window.
#include <chrono>
#include <memory>

#include "platform/files.h"
#include "setup/folder_row.h"
#include "tests/support/starting_gun.h"
#include "tests/support/wine_fixture.h"

namespace {

// A picture packed by the Linux velloria-clip, drawn by velloria.exe; a key ends it with 0.
TEST_F(Wine, RendererDrawsAClipOfTheLinuxPackerAndEndsWithZeroOnAKey) {
  const std::string dir = Folder("renderer");
  ASSERT_EQ(std::system(("rm -rf " + dir + "/clp && mkdir " + dir + "/photo && cp " +
                         AssetPath("photos/coffee_600x400.jpg") + " " + dir + "/photo && " + BinPath("velloria-clip") +
                         " photos " + dir + "/photo " + dir + "/clp >/dev/null")
                            .c_str()),
            0);
  ChildProcess renderer = Run(dir, {"velloria.exe"});
  // Paper over the whole screen, then strokes that grow.
  EXPECT_TRUE(WaitUntil([&] { return Pixel(1, 1) == kPaper && Pixel(1022, 766) == kPaper; }, 60000));
  EXPECT_TRUE(StrokesGrow(60000));
  ASSERT_EQ(renderer.Wait(0), -1) << "still running";
  X("xdotool key a");
  EXPECT_EQ(renderer.Wait(30000), 0);
}

TEST_F(Wine, RendererEndsWith255OnAnEmptyPictureFolder) {
  const std::string dir = Folder("renderer-empty");
  ASSERT_EQ(std::system(("rm -rf " + dir + "/clp && mkdir " + dir + "/clp").c_str()), 0);
  ChildProcess renderer = Run(dir, {"velloria.exe"});
  EXPECT_EQ(renderer.Wait(60000), 255);
}

// grafitel.scr /s: the topmost red cover over the whole screen with the
// renderer's window inside it; a 2-pixel move keeps both running, a 3-pixel
// move stops both. Under wine64 an adopted window of another process draws
// nowhere once it is a child of the cover (its device contexts name no X
// drawable), so this checks the cover, the adoption and the stop rules, not
// the renderer's strokes: those are checked without the loader above.
TEST_F(Wine, LoaderAdoptsTheRendererStaysOnATwoPixelMoveAndStopsBothOnThree) {
  const std::string dir = Folder("loader");
  const std::string renderer = WindowsPath(dir + "/velloria.exe");
  ASSERT_TRUE(
      platform::WriteFileReplacing(dir + "/kestrune.ini", "[grafitel.scr]\r\nEXE=" + renderer + "\r\nBkColor=FF\r\n"));
  // Wine names the renderer by its Windows path: match it by this test's own folder.
  const std::string scratch = ScratchDir().substr(ScratchDir().find_last_of('/') + 1);
  const std::string rendererProcess = scratch + ".loader.velloria\\.exe";
  // The renderer's window is a top-level X window on the screen until the
  // loader adopts it. Its hidden ones stay top-level and unmapped: Wine's
  // input-method window ("Default IME") and the window that hears of
  // monitor changes.
  std::string shown, missing;  // the renderer's top-level windows on the screen, one id a line
  ScreenFacts facts;
  const std::string findShown = "DISPLAY=" + server->Name() +
                                " xdotool search --maxdepth 1 --onlyvisible --classname '^velloria\\.exe$' 2>/dev/null";
  ChildProcess loader = Run(dir, {"grafitel.scr", "/s"});
  EXPECT_TRUE(RedCoverWithRenderer(rendererProcess, &missing,
                                   {{"the renderer's window in the cover",
                                     [&] {
                                       facts = ReadScreenFacts(display);
                                       return Contains(facts.children, Box{0, 0, 1024, 768});
                                     }},
                                    {"no top-level window of the renderer on the screen",
                                     [&] { return (shown = CaptureOutput(findShown)).empty(); }}}))
      << "no red cover over the screen with the renderer's window adopted; missing: " << missing << "; " << facts
      << "; shown: " << shown << "\n"
      << CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -children");
  // Moves count from where the pointer is now: a new Wine session may have
  // put it in the middle of the screen.
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(CaptureOutput("DISPLAY=" + server->Name() + " xdotool getmouselocation").c_str(), "x:%d y:%d",
                        &x, &y),
            2);
  ASSERT_TRUE(MovePointer(x + 2, y + 2));
  // The server has moved the pointer: the move woke the loader's look at it
  // (its input hooks), and the span the run must outlast holds a few of its
  // passes more. A slow machine only makes it a weaker check, never a false
  // failure.
  EXPECT_FALSE(WaitUntil([&] { return loader.Wait(0) != -1; }, 3000)) << "a 2-pixel move stopped the run";
  EXPECT_TRUE(AnyProcessMentions(rendererProcess));
  X("xdotool mousemove " + std::to_string(x + 5) + " " + std::to_string(y + 2));
  // The cover goes as soon as the renderer has ended by the posted quit: a
  // figure to read, bounded only well below the 5000 ms after which the
  // loader would terminate the renderer instead.
  const auto moved = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitUntil([&] { return Pixel(1, 1) != 0xFF0000u; }, 30000));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved);
  std::printf("cover gone %lld ms after the 3-pixel move\n", static_cast<long long>(ms.count()));
  EXPECT_LT(ms.count(), 4000);
  EXPECT_EQ(loader.Wait(30000), 0);
  EXPECT_TRUE(WaitUntil([&] { return !AnyProcessMentions(rendererProcess); }, 30000));
}

// An unquoted EXE whose arguments hold slashes: the renderer starts, in its
// own folder (the system's view of a started program's current folder is
// its Unix one under Wine, which follows it).
TEST_F(Wine, LoaderStartsAnUnquotedProgramWhoseArgumentsHoldSlashesInItsFolder) {
  const std::string dir = Folder("loader-arguments");
  std::string photos = WindowsPath(dir + "/photos");
  std::replace(photos.begin(), photos.end(), '\\', '/');
  ASSERT_EQ(std::system(("mkdir " + dir + "/photos").c_str()), 0);
  ASSERT_TRUE(platform::WriteFileReplacing(
      dir + "/kestrune.ini",
      "[grafitel.scr]\r\nEXE=" + WindowsPath(dir + "/velloria.exe") + " -photos " + photos + "\r\nBkColor=FF\r\n"));
  const std::string scratch = ScratchDir().substr(ScratchDir().find_last_of('/') + 1);
  const std::string rendererProcess = scratch + ".loader-arguments.velloria\\.exe -photos";
  const std::string errors = dir + "/errors.txt";
  ChildProcess loader = Run(dir, {"grafitel.scr", "/s"}, errors);
  std::string missing, folder;
  EXPECT_TRUE(RedCoverWithRenderer(rendererProcess, &missing,
                                   {{"the renderer in its own folder",
                                     [&] {
                                       const std::string pid = CaptureOutput("pgrep -o -f '" + rendererProcess + "'");
                                       folder =
                                           CaptureOutput("readlink /proc/" + pid.substr(0, pid.find('\n')) + "/cwd");
                                       return folder == dir + "\n";
                                     }}}))
      << "missing: " << missing << "; the renderer's folder: " << folder;
  X("xdotool key a");
  EXPECT_EQ(loader.Wait(30000), 0);
  std::string said;
  platform::ReadWholeFile(errors, &said);
  EXPECT_EQ(said.find("cannot start"), std::string::npos) << said;
  EXPECT_TRUE(WaitUntil([&] { return !AnyProcessMentions(rendererProcess); }, 30000));
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

// grafitel.scr /s started while a run covers the screen ends at once and
// the run goes on; one whose EXE is grafitel.scr itself, or a copy of it,
// starts no loader that starts anything.
TEST_F(Wine, LoaderRunsOnceAndNeverStartsItself) {
  const std::string dir = Folder("loader-once");
  const std::string scratch = ScratchDir().substr(ScratchDir().find_last_of('/') + 1);
  const std::string rendererProcess = scratch + ".loader-once.velloria\\.exe";
  const std::string loaderProcess = scratch + ".loader-once.grafitel\\.scr";
  auto configure = [&](const std::string& exe) {
    ASSERT_TRUE(platform::WriteFileReplacing(dir + "/kestrune.ini",
                                             "[grafitel.scr]\r\nEXE=" + WindowsPath(exe) + "\r\nBkColor=FF\r\n"));
  };
  configure(dir + "/velloria.exe");
  ChildProcess run = Run(dir, {"grafitel.scr", "/s"});
  std::string missing;
  ASSERT_TRUE(RedCoverWithRenderer(rendererProcess, &missing)) << "missing: " << missing;
  const std::string errors = dir + "/errors.txt";
  std::string said;
  ChildProcess second = Run(dir, {"grafitel.scr", "/s"}, errors);
  EXPECT_EQ(second.Wait(30000), 0) << "a second run ends at once";
  EXPECT_TRUE(platform::ReadWholeFile(errors, &said));
  EXPECT_NE(said.find("grafitel: a screen saver already covers the screen"), std::string::npos) << said;
  EXPECT_EQ(run.Wait(0), -1) << "the first run goes on";
  X("xdotool key a");
  EXPECT_EQ(run.Wait(30000), 0);
  EXPECT_TRUE(WaitUntil([&] { return !AnyProcessMentions(rendererProcess); }, 30000));
  configure(dir + "/grafitel.scr");
  ChildProcess itself = Run(dir, {"grafitel.scr", "/s"}, errors);
  // Said in a message box too, once the cover is gone; Enter closes it.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return CaptureOutput("DISPLAY=" + server->Name() + " xwininfo -root -children").find("\"Velloria Grafitel\"") !=
               std::string::npos;
      },
      30000))
      << "no message box";
  // Again until it goes: the box may take the focus after the first key.
  EXPECT_TRUE(WaitUntil(
      [&] {
        X("xdotool key Return");
        return itself.Wait(500) == 0;
      },
      30000));
  EXPECT_TRUE(platform::ReadWholeFile(errors, &said));
  EXPECT_NE(said.find(": it names this program itself"), std::string::npos) << said;
  // A copy of the loader that the loader starts starts nothing, and the run
  // ends with it.
  ASSERT_EQ(std::system(("mkdir -p " + dir + "/copy && cp " + dir + "/grafitel.scr " + dir + "/copy/").c_str()), 0);
  ASSERT_TRUE(platform::WriteFileReplacing(
      dir + "/kestrune.ini", "[grafitel.scr]\r\nEXE=\"" + WindowsPath(dir + "/copy/grafitel.scr") + "\" /s\r\n"));
  ChildProcess copy = Run(dir, {"grafitel.scr", "/s"}, errors);
  EXPECT_EQ(copy.Wait(30000), 0);
  EXPECT_TRUE(platform::ReadWholeFile(errors, &said));
  EXPECT_NE(said.find("grafitel: started by another screen-saver loader: it starts nothing"), std::string::npos)
      << said;
  EXPECT_TRUE(WaitUntil([&] { return !AnyProcessMentions(loaderProcess); }, 30000)) << "loaders left running";
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

// Two runs released in the same instant (both wait on one pipe, which the
// test then closes): one covers the screen and starts the renderer, the
// other ends at once and says why, each of 5 times.
TEST_F(Wine, OfTwoRunsStartedInTheSameInstantOneRuns) {
  const std::string dir = Folder("loader-pair");
  const std::string scratch = ScratchDir().substr(ScratchDir().find_last_of('/') + 1);
  const std::string rendererProcess = scratch + ".loader-pair.velloria\\.exe";
  ASSERT_TRUE(platform::WriteFileReplacing(
      dir + "/kestrune.ini", "[grafitel.scr]\r\nEXE=" + WindowsPath(dir + "/velloria.exe") + "\r\nBkColor=FF\r\n"));
  const std::string errors[2] = {dir + "/errors-0.txt", dir + "/errors-1.txt"};
  const std::string refused = "grafitel: a screen saver already covers the screen";
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    StartingGun gun(dir + "/gun");
    ASSERT_TRUE(gun.Made());
    std::unique_ptr<ChildProcess> runs[2];
    for (int i = 0; i < 2; ++i)
      runs[i] = std::make_unique<ChildProcess>(gun.Waiting({Env("WINE"), "grafitel.scr", "/s"}), dir,
                                               std::vector<std::string>{"DISPLAY=" + display}, errors[i]);
    const bool ready = WaitUntil([&] { return gun.Waits(runs[0]->pid()) && gun.Waits(runs[1]->pid()); });
    gun.Fire();
    ASSERT_TRUE(ready) << "the shells never opened the pipe";
    ASSERT_TRUE(WaitUntil([&] { return !runs[0]->Running() || !runs[1]->Running(); }, 60000)) << "neither run ended";
    const int loser = runs[0]->Running() ? 1 : 0;
    EXPECT_EQ(runs[loser]->Wait(30000), 0);
    std::string said;
    EXPECT_TRUE(platform::ReadWholeFile(errors[loser], &said));
    EXPECT_NE(said.find(refused), std::string::npos) << said;
    std::string missing;
    EXPECT_TRUE(RedCoverWithRenderer(rendererProcess, &missing))
        << "the other run covers the screen; missing: " << missing;
    X("xdotool key a");
    EXPECT_EQ(runs[1 - loser]->Wait(30000), 0);
    EXPECT_TRUE(platform::ReadWholeFile(errors[1 - loser], &said));
    EXPECT_EQ(said.find(refused), std::string::npos) << "both runs were refused";
    EXPECT_TRUE(WaitUntil([&] { return !AnyProcessMentions(rendererProcess); }, 30000));
  }
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

// The same clicks in the Linux and the Windows settings window write the same bytes.
TEST_F(Wine, SettingsWindowWritesTheSameFileAsTheLinuxOne) {
  const std::string windowsDir = Folder("setup-windows");
  const std::string linuxDir = Folder("setup-linux");
  ASSERT_EQ(std::system(("rm -f " + windowsDir + "/velloria.ini " + linuxDir + "/velloria.ini").c_str()), 0);
  auto clickSpeedBoxFiveThenEscape = [&](ChildProcess& setup) {
    // The window opens centred (its client area at 312, 209): the dark title band first.
    EXPECT_TRUE(WaitUntil([&] { return Pixel(312 + 5, 209 + 5) == 0x3A3633u; }, 60000));
    // The click comes before the key, and the key saves.
    X("xdotool mousemove 594 289 click 1 key Escape");
    EXPECT_EQ(setup.Wait(30000), 0);
  };
  {
    ChildProcess setup({BinPath("velloria_setup")}, linuxDir, {"DISPLAY=" + server->Name()});
    clickSpeedBoxFiveThenEscape(setup);
  }
  ASSERT_TRUE(WaitUntil([&] { return Pixel(312 + 5, 209 + 5) != 0x3A3633u; }, 30000));
  {
    ChildProcess setup = Run(windowsDir, {"velloria_setup.exe"});
    clickSpeedBoxFiveThenEscape(setup);
  }
  std::string fromLinux, fromWindows;
  ASSERT_TRUE(platform::ReadWholeFile(linuxDir + "/velloria.ini", &fromLinux));
  ASSERT_TRUE(platform::ReadWholeFile(windowsDir + "/velloria.ini", &fromWindows));
  EXPECT_NE(fromLinux.find("DrawSpeed=70\r\n"), std::string::npos) << fromLinux;
  EXPECT_EQ(fromWindows, fromLinux);
}

// Browse opens the shell's folder dialog over the settings window; Cancel
// (Escape) leaves the field and the saved folder as they were.
TEST_F(Wine, SettingsWindowFolderDialogOpensAndCancelLeavesTheField) {
  const std::string dir = Folder("setup-browse");
  const std::string photos = dir + "/my photos";
  ASSERT_EQ(std::system(("mkdir -p '" + photos + "'").c_str()), 0);
  const std::string line = "PhotoFolder=\"" + WindowsPath(photos) + "\"\r\n";
  ASSERT_TRUE(platform::WriteFileReplacing(dir + "/velloria.ini", line));
  // The field, on the screen: the window opens centred (client area at 312, 209).
  auto field = [&] {
    const PpmImage screen = Screen();
    std::vector<std::uint32_t> pixels;
    for (int y = 209 + kFolderFieldY; y < 209 + kFolderFieldY + kFolderFieldHeight; ++y)
      for (int x = 312 + kFolderFieldX; x < 312 + kFolderFieldX + kFolderFieldWidth; ++x)
        pixels.push_back(screen.pixels[static_cast<std::size_t>(y) * 1024 + x]);
    return pixels;
  };
  auto inked = [](const std::vector<std::uint32_t>& pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xFF) < 0x80; });
  };
  ChildProcess setup = Run(dir, {"velloria_setup.exe"});
  std::vector<std::uint32_t> before;
  ASSERT_TRUE(WaitUntil(
      [&] {
        before = field();
        return Pixel(312 + 5, 209 + 5) == 0x3A3633u && inked(before) > 40;
      },
      60000))
      << "the window with the folder in its field";
  const std::string find = "DISPLAY=" + server->Name() + " xdotool search --name '^Browse for Folder$' 2>/dev/null";
  X("xdotool mousemove " + std::to_string(312 + kBrowseX + kBrowseWidth / 2) + " " +
    std::to_string(209 + kBrowseY + kBrowseHeight / 2) + " click 1");
  std::string dialog;
  ASSERT_TRUE(WaitUntil([&] { return !(dialog = CaptureOutput(find)).empty(); }, 60000)) << "no folder dialog";
  dialog = dialog.substr(0, dialog.find('\n'));
  // Wine gives the keyboard to its window under the pointer.
  int x = 0, y = 0, width = 0, height = 0;
  const std::string geometry = CaptureOutput("DISPLAY=" + server->Name() + " xdotool getwindowgeometry " + dialog);
  ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Position:"), "Position: %d,%d", &x, &y), 2) << geometry;
  ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Geometry:"), "Geometry: %dx%d", &width, &height), 2)
      << geometry;
  ASSERT_TRUE(MovePointer(x + width / 2, y + height / 2));
  X("xdotool key Escape");
  EXPECT_TRUE(WaitUntil([&] { return CaptureOutput(find).empty(); }, 30000)) << "the dialog stays up";
  // Repainted where the dialog was, still with the folder. (The pixels
  // match the ones before in most runs; in about one run of five under
  // wine64 some stay different, so the folder itself is checked below, in
  // the saved file.)
  std::vector<std::uint32_t> after;
  EXPECT_TRUE(WaitUntil([&] { return (after = field()) == before; }, 10000) || inked(after) > 40);
  if (after != before) {
    int differing = 0;
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) differing += after[i] != before[i];
    std::printf("the field differs in %d pixels from before the dialog\n", differing);
  }
  // The keyboard comes back to the window with a click on a bare spot of it.
  int ended = -1;
  EXPECT_TRUE(WaitUntil(
      [&] {
        X("xdotool mousemove " + std::to_string(312 + 10) + " " + std::to_string(209 + 200) + " click 1 key Escape");
        return (ended = setup.Wait(2000)) != -1;
      },
      60000));
  EXPECT_EQ(ended, 0);
  std::string saved;
  ASSERT_TRUE(platform::ReadWholeFile(dir + "/velloria.ini", &saved));
  EXPECT_NE(saved.find(line), std::string::npos) << saved;
}

}  // namespace
