// The settings file as both programs read it and the settings program writes
// it: the photo folder's value, a byte-order mark, and a file that stops
// before its end. Portable: it also runs cross-built under wine64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/config.h"
#include "framework/settings.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "renderer/main_window.h"
#include "renderer/photo_folder.h"
#include "renderer/playlist.h"
#include "setup/main_window.h"
#include "tests/support/file_bytes.h"
#include "tests/support/paths.h"

namespace {

// The settings window over `ini`, with the built skins.
struct SetupRun {
  // The folders are set before Create, which opens the skins and reads the settings from them. A
  // fatal gtest assertion cannot stand in a constructor, so the result is kept in `created` and
  // each test asserts it before it touches settingsScreen.
  explicit SetupRun(const std::string& ini) {
    window.folders.settingsFile = ini;
    window.folders.skinFolder = std::string(VELLORIA_DATA_DIR) + "/sclps";
    created = window.Create("Velloria grafitel setup", "OMainWindow", 399, 350, 1);
  }
  // Closing saves.
  void Close() { window.OnDestroy(); }
  OSetupWindow window;
  bool created = false;
};

// What the renderer takes from the file.
struct RendererRead {
  // The window is given the address of the playlist, so playlist is declared first: members are
  // built in that order and destroyed in reverse.
  explicit RendererRead(const std::string& ini) : window(&playlist) { window.ReadSettings(ini.c_str()); }
  OPlaylist playlist;
  ORendererWindow window;
};

// Each value goes a full round: written by hand, read by the renderer, read and saved by the
// settings window, then read by the renderer once more. The saved form may differ from the written
// one; the folder taken from it may not.
TEST(SettingsFile, FolderValuesReadTheSameInBothProgramsAndSaveBackTheSame) {
  struct Case {
    const char* written;  // the value as it stands after "PhotoFolder=" in the file
    const char* folder;   // the folder both programs take from it
    const char* saved;    // the value as the settings program writes it back
  };
  // The saved form doubles a backslash only before another backslash or the closing quote. So
  // C:\Users is saved with a single backslash even where the file had it doubled, while the two
  // that start \\server come back as three: the first is doubled, the second stands before an s
  // and stays single. Read again, the pair gives one backslash and the lone one gives itself.
  const Case cases[] = {
      {"Pictures", "Pictures", "\"Pictures\""},
      {"\"~/Pictures/My Photos\"", "~/Pictures/My Photos", "\"~/Pictures/My Photos\""},
      {"\"C:\\Users\\me\\My Pictures\"", "C:\\Users\\me\\My Pictures", "\"C:\\Users\\me\\My Pictures\""},
      {"\"C:\\\\Users\\\\me\\\\My Pictures\"", "C:\\Users\\me\\My Pictures", "\"C:\\Users\\me\\My Pictures\""},
      {"\"D:/Fotos/2024 Sommer\"", "D:/Fotos/2024 Sommer", "\"D:/Fotos/2024 Sommer\""},
      {"\"/home/me/Bilder/M\xC3\xBCll \xE5\x86\x99\xE7\x9C\x9F\"",
       "/home/me/Bilder/M\xC3\xBCll \xE5\x86\x99\xE7\x9C\x9F",
       "\"/home/me/Bilder/M\xC3\xBCll \xE5\x86\x99\xE7\x9C\x9F\""},
      {"\"\"", "", "\"\""},
      {"\"say \\\"cheese\\\"\"", "say \"cheese\"", "\"say \\\"cheese\\\"\""},
      // A last backslash is doubled so that it does not escape the closing quote.
      {"\"E:\\Photos\\\\\"", "E:\\Photos\\", "\"E:\\Photos\\\\\""},
      {"\"\\\\\\\\server\\share\"", "\\\\server\\share", "\"\\\\\\server\\share\""},
  };
  const std::string ini = ScratchDir() + "/folder-values.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // Keys on both sides of the folder: none may be lost to it.
    ASSERT_TRUE(platform::WriteFileReplacing(
        ini, std::string("Contrast=30\r\nPhotoFolder=") + c.written + "\r\nPencilType=0\r\n"));
    {
      RendererRead renderer(ini);
      ASSERT_TRUE(renderer.window.photoFolderSetting.has_value());
      EXPECT_EQ(*renderer.window.photoFolderSetting, c.folder);
      // PencilType stands on the line after the folder. Had the folder's closing quote been
      // missed, that line could be lost, and the type would be the 2 used for a missing key.
      EXPECT_EQ(renderer.window.pencilType, 0);
    }
    SetupRun setup(ini);
    ASSERT_TRUE(setup.created);
    EXPECT_EQ(setup.window.settingsScreen->folderRow->Folder(), c.folder);
    setup.Close();
    // The comparison covers the whole file: keys in alphabetical order, CRLF line ends, and the
    // two keys the file did not have, DrawSpeed and PencilColor, written with the window's values
    // 60 and 0.
    EXPECT_EQ(
        FileBytes(ini),
        std::string("Contrast=30\r\nDrawSpeed=60\r\nPencilColor=0\r\nPencilType=0\r\nPhotoFolder=") + c.saved + "\r\n");
    RendererRead again(ini);
    ASSERT_TRUE(again.window.photoFolderSetting.has_value());
    EXPECT_EQ(*again.window.photoFolderSetting, c.folder);
  }
  // Set to nothing: no photos, whatever the screen-saver daemon names.
  const std::string nothing;
  EXPECT_EQ(ChoosePhotoFolder(nullptr, &nothing, ScratchDir()), "");
}

TEST(SettingsFile, AFolderTypedIntoTheWindowIsWrittenOnlyWhenSetOrChanged) {
  const std::string ini = ScratchDir() + "/folder-typed.ini";
  std::remove(ini.c_str());
  {
    SetupRun untouched(ini);
    ASSERT_TRUE(untouched.created);
    untouched.Close();
  }
  EXPECT_EQ(FileBytes(ini).find("PhotoFolder"), std::string::npos) << "an absent key stays absent";
  SetupRun typed(ini);
  ASSERT_TRUE(typed.created);
  OClipEdit* field = typed.window.settingsScreen->folderRow->field;
  const int x = static_cast<int>(field->x) + 5, y = static_cast<int>(field->y) + 5;
  typed.window.OnLeftButtonDown(x, y);
  typed.window.OnLeftButtonUp(x, y);
  ASSERT_TRUE(field->focused);
  for (char c : std::string("C:\\My \"Photos\"\\")) typed.window.OnChar(c, 0);
  // What was typed is on the screen after the next ticks, not only in the field.
  typed.window.OnTick(10);
  typed.window.OnTick(10);
  auto& display = static_cast<platform::HeadlessDisplay&>(platform::DefaultDisplay());
  ASSERT_STREQ(display.Name(), "headless");
  int inked = 0;
  // Counts pixels whose lowest byte is under 0x80, as dark text has. The bounds stop short of the
  // field's far edges, so that a frame there would not add to the count.
  for (int row = y; row < field->y + field->height - 3; ++row)
    for (int col = x; col < field->x + field->width - 5; ++col)
      inked += (display.Pixel(typed.window.window, col, row) & 0xFF) < 0x80;
  EXPECT_GT(inked, 40) << "the text shows in the field";
  typed.Close();
  EXPECT_NE(FileBytes(ini).find("PhotoFolder=\"C:\\My \\\"Photos\\\"\\\\\"\r\n"), std::string::npos) << FileBytes(ini);
  RendererRead renderer(ini);
  EXPECT_EQ(renderer.window.photoFolderSetting.value_or("(none)"), "C:\\My \"Photos\"\\");
}

TEST(SettingsFile, AByteOrderMarkLosesNoKey) {
  const std::string ini = ScratchDir() + "/bom.ini";
  // The mark is a literal of its own because a hex escape takes every hex digit that follows:
  // joined up, the D of DrawSpeed would become part of \xBF. DrawSpeed comes first, as the key
  // that a mark read as text would spoil.
  ASSERT_TRUE(platform::WriteFileReplacing(ini,
                                           "\xEF\xBB\xBF"
                                           "DrawSpeed=90\r\nContrast=26\r\nPencilType=1\r\n"
                                           "PencilColor=255\r\nPhotoFolder=\"/srv/photos\"\r\n"));
  // One capture spans both reads. The renderer's messages start with "velloria" and the settings
  // program's with "velloria_setup", so one search for the shorter name finds either.
  testing::internal::CaptureStderr();
  RendererRead renderer(ini);
  SetupRun setup(ini);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(told.find("velloria"), std::string::npos) << told;
  EXPECT_EQ(drawSpeed, 90);
  EXPECT_EQ(contrast, 26);
  EXPECT_EQ(renderer.window.pencilColor, 255);
  ASSERT_TRUE(setup.created);
  AMainWnd* screen = setup.window.settingsScreen.get();
  // A bar's level counts steps from its lowest value: speed (90 - 30) / 10 = 6, contrast 26 - 24 =
  // 2.
  EXPECT_EQ(screen->speedBar->level, 6);
  EXPECT_EQ(screen->contrastBar->level, 2);
  EXPECT_EQ(screen->pencilTypeGroup->selected, 1);
  EXPECT_EQ(screen->folderRow->Folder(), "/srv/photos");
  EXPECT_EQ(screen->fileNotice, nullptr);
  setup.Close();
  EXPECT_EQ(FileBytes(ini),
            "Contrast=26\r\nDrawSpeed=90\r\nPencilColor=255\r\nPencilType=1\r\nPhotoFolder=\"/srv/photos\"\r\n");
  EXPECT_FALSE(platform::IsRegularFile(ini + ".bak")) << "a file read to its end needs no copy";
}

TEST(SettingsFile, AFileThatStopsAtLine3IsToldByBothProgramsAndKeptAsBak) {
  const std::string ini = ScratchDir() + "/velloria.ini";
  const std::string bak = ini + ".bak";
  // This test and the one for the oversized file use the same two names. Removing the .bak first
  // means that the one found at the end was made by this save.
  std::remove(bak.c_str());
  // The third line is a section header, at which reading stops. DrawSpeed and Contrast before it
  // count, PencilType=1 after it does not, so the save at the end writes PencilType=2, the value
  // for a missing key.
  const std::string original = "DrawSpeed=90\r\nContrast=26\r\n[velloria]\r\nPencilType=1\r\n";
  ASSERT_TRUE(platform::WriteFileReplacing(ini, original));

  testing::internal::CaptureStderr();
  RendererRead renderer(ini);
  std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("velloria.ini:3: "), std::string::npos) << told;
  EXPECT_NE(told.find("[velloria]"), std::string::npos) << told;
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_EQ(drawSpeed, 90) << "what came before the stop is used";

  testing::internal::CaptureStderr();
  SetupRun setup(ini);
  told = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(setup.created);
  EXPECT_NE(told.find("velloria.ini:3: "), std::string::npos) << told;
  ASSERT_NE(setup.window.settingsScreen->fileNotice, nullptr) << "the window says so too";
  EXPECT_TRUE(setup.window.settingsScreen->fileNotice->visible);
  EXPECT_EQ(setup.window.settingsScreen->speedBar->level, 6);

  testing::internal::CaptureStderr();
  setup.Close();
  told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("velloria.ini.bak"), std::string::npos) << told;
  EXPECT_EQ(FileBytes(bak), original) << "the old bytes, every one";
  EXPECT_EQ(FileBytes(ini), "Contrast=26\r\nDrawSpeed=90\r\nPencilColor=0\r\nPencilType=2\r\n");
}

// Past 1 MiB nothing of the file is read, and that is told the way a stop
// is: a line from each program, the window's notice, the old bytes kept as
// the .bak before the save.
TEST(SettingsFile, AFileOver1MiBIsToldByBothProgramsAndKeptAsBak) {
  const std::string ini = ScratchDir() + "/velloria.ini";
  const std::string bak = ini + ".bak";
  std::remove(bak.c_str());
  // The run of x alone is 1048576 bytes, and the rest of the text brings the file to 1048634, 58
  // past the limit. The good keys stand at the front, where reading only the first 1 MiB would
  // still find them.
  const std::string original =
      "PhotoFolder=\"/srv/photos\"\r\nDrawSpeed=90\r\nContrast=26\r\n; " + std::string(1 << 20, 'x') + "\r\n";
  ASSERT_TRUE(platform::WriteFileReplacing(ini, original));

  testing::internal::CaptureStderr();
  RendererRead renderer(ini);
  std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(told, "velloria: " + ini + ": larger than the 1 MiB a settings file may be (" +
                      std::to_string(original.size()) + " bytes); none of it is used\n");
  EXPECT_FALSE(renderer.window.photoFolderSetting.has_value());

  testing::internal::CaptureStderr();
  SetupRun setup(ini);
  told = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(setup.created);
  EXPECT_EQ(told, "velloria_setup: " + ini + ": larger than the 1 MiB a settings file may be (" +
                      std::to_string(original.size()) + " bytes); none of it is used\n");
  ASSERT_NE(setup.window.settingsScreen->fileNotice, nullptr) << "the window says so too";
  EXPECT_TRUE(setup.window.settingsScreen->fileNotice->visible);

  testing::internal::CaptureStderr();
  setup.Close();
  told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("velloria.ini.bak"), std::string::npos) << told;
  // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print the megabyte strings on a
  // failure.
  EXPECT_TRUE(FileBytes(bak) == original) << "the old bytes, every one";
  EXPECT_EQ(FileBytes(ini), "Contrast=28\r\nDrawSpeed=60\r\nPencilColor=0\r\nPencilType=2\r\n");
  std::remove(bak.c_str());
}

// Every key the programs read goes back into the file as it stood there,
// whether the window shows it or not; a key of nobody's does not.
TEST(SettingsFile, ASaveByTheWindowKeepsEveryKeyOfOurs) {
  // Values the window writes back as they stand; a key it does not show
  // gets "1".
  const std::vector<std::pair<std::string, std::string>> shown = {{kDrawSpeedSetting.key, "30"},
                                                                  {kContrastSetting.key, "24"},
                                                                  {kPencilTypeSetting.key, "1"},
                                                                  {kPencilColorSetting.key, "0"},
                                                                  {kPhotoFolderKey, "\"/srv/photos\""}};
  std::vector<std::pair<std::string, std::string>> written;
  // Driven by kSettingsKeys, so a key added to that list is tested here without further change,
  // with "1" as its value.
  for (const char* key : kSettingsKeys) {
    const auto it = std::find_if(shown.begin(), shown.end(), [&](const auto& kv) { return kv.first == key; });
    written.emplace_back(key, it == shown.end() ? "1" : it->second);
  }
  std::string text = "MyKey=keep\r\n";
  for (const auto& [key, value] : written) text += key + "=" + value + "\r\n";
  const std::string ini = ScratchDir() + "/every-key.ini";
  ASSERT_TRUE(platform::WriteFileReplacing(ini, text));
  SetupRun setup(ini);
  ASSERT_TRUE(setup.created);
  setup.Close();
  // Looked at as a plain config, not as settings: entries holds each value as it stands in the
  // file, quotes included, so it can be compared with what was written.
  OConfig saved;
  ASSERT_TRUE(saved.Load(ini.c_str()));
  for (const auto& [key, value] : written) {
    SCOPED_TRACE(key);
    // count is asked first because entries[key] would add an empty entry for a missing key, and
    // the size check below would then miss the loss.
    EXPECT_EQ(saved.entries.count(key) ? saved.entries[key] : "(missing)", value);
  }
  EXPECT_EQ(saved.entries.count("MyKey"), 0u) << "a key of nobody's goes";
  EXPECT_EQ(saved.entries.size(), written.size());
  std::remove(ini.c_str());
}

// One file, read by each program: its own values for missing keys, the same
// ranges, and PencilColor read by the renderer for pencil type 1 only.
TEST(SettingsFile, EachProgramTakesItsOwnMissingValuesAndTheSameRanges) {
  struct Values {
    int speed, contrast, type, color;
    const char* folder;  // nullptr: none
  };
  struct Case {
    const char* text;
    Values renderer, window;
  };
  // A value out of range is not treated as a missing one: DrawSpeed=29 gives 70 in both programs,
  // where no key gives 30 and 60. The type is settled before the colour: PencilType=5 becomes 2,
  // and with that the renderer takes colour 0 and the window 255. 16777216 is 0x1000000, one past
  // the largest colour, and gives 0.
  const Case cases[] = {
      {"", {30, 24, 2, 0, nullptr}, {60, 28, 2, 0, nullptr}},
      {"DrawSpeed=0x50\nContrast=0x1d\n", {80, 29, 2, 0, nullptr}, {80, 29, 2, 0, nullptr}},
      {"DrawSpeed=29\nContrast=-1\n", {70, 28, 2, 0, nullptr}, {70, 28, 2, 0, nullptr}},
      {"DrawSpeed=100\nContrast=33\nPencilType=-1\n", {100, 28, 2, 0, nullptr}, {100, 28, 2, 0, nullptr}},
      {"PencilType=5\nPencilColor=255\n", {30, 24, 2, 0, nullptr}, {60, 28, 2, 255, nullptr}},
      {"PencilType=2\nPencilColor=255\n", {30, 24, 2, 0, nullptr}, {60, 28, 2, 255, nullptr}},
      {"PencilType=0\nPencilColor=255\n", {30, 24, 0, 0, nullptr}, {60, 28, 0, 0, nullptr}},
      {"PencilType=1\nPencilColor=16777216\n", {30, 24, 1, 0, nullptr}, {60, 28, 1, 0, nullptr}},
      {"PencilType=1\nPencilColor=0xFFFFFF\nPhotoFolder=\"\"\n", {30, 24, 1, 0xFFFFFF, ""}, {60, 28, 1, 0xFFFFFF, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OConfig config;
    config.text = c.text;
    config.Parse();
    for (const auto& [reader, want] :
         {std::pair{OSettingsReader::Renderer, c.renderer}, std::pair{OSettingsReader::SettingsWindow, c.window}}) {
      SCOPED_TRACE(reader == OSettingsReader::Renderer ? "renderer" : "settings window");
      const OSettings got = SettingsFrom(config, reader);
      EXPECT_EQ(got.drawSpeed, want.speed);
      EXPECT_EQ(got.contrast, want.contrast);
      EXPECT_EQ(got.pencilType, want.type);
      EXPECT_EQ(got.pencilColor, want.color);
      // An empty folder and no folder must stay different: the first compares as "", the second as
      // "(none)".
      EXPECT_EQ(got.photoFolder.value_or("(none)"), want.folder ? want.folder : "(none)");
    }
  }
}

}  // namespace
