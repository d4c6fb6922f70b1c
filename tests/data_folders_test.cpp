// Where the programs look for their data and settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/data_folders.h"
#include "platform/files.h"
#include "tests/support/paths.h"

namespace {

// Checks which settings file, intro, skin folder and picture folders the lookup picks for a given
// working directory, named folder and environment. These inputs belong to the whole process, so
// the fixture records the working directory and HOME before each test body and puts them back
// afterwards, clearing both XDG variables as well. The fixture tests enter a scratch folder first
// and then call FindDataFolders, while the last test passes its inputs to UserDataFolders directly
// and needs no fixture.
class DataFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(getcwd(previous, sizeof previous), nullptr); }
  void TearDown() override {
    chdir(previous);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
  }
  std::string Folder(const std::string& name) {
    const std::string dir = ScratchDir() + "/folders-" + name;
    platform::MakeDirectories(dir);
    return dir;
  }
  char previous[4096] = {};
  // Copied when the fixture is constructed, before a test body can call setenv, which may
  // invalidate the pointer getenv returned.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
};

TEST_F(DataFoldersTest, AFolderWithIntroPicturesOrSkinsKeepsTheRelativeNames) {
  for (const char* entry : {"intro.clp", "clp/", "sclps/"}) {
    SCOPED_TRACE(entry);
    // Gives each entry its own folder, so that one entry alone has to be enough: "clp/" starts
    // with 'c' and goes into "data-clp".
    const std::string dir = Folder(std::string("data-") + (entry[0] == 'i'   ? "intro"
                                                           : entry[0] == 'c' ? "clp"
                                                                             : "sclps"));
    const std::string path = dir + "/" + entry;
    // A trailing slash marks an entry to create as a folder; "intro.clp" has none and becomes an
    // empty file.
    if (path.back() == '/')
      platform::MakeDirectories(path);
    else
      platform::WriteFileReplacing(path, "");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const ODataFolders f = FindDataFolders("");
    EXPECT_EQ(f.settingsFile, "velloria.ini");
    EXPECT_EQ(f.introFile, "intro.clp");
    EXPECT_EQ(f.skinFolder, "sclps");
    EXPECT_EQ(f.pictureFolders, std::vector<std::string>{"clp"});
    EXPECT_FALSE(f.settingsInUserFolder);
  }
}

TEST_F(DataFoldersTest, ANamedFolderIsUsedWhateverItHolds) {
  ASSERT_EQ(chdir(Folder("unrelated").c_str()), 0);
  const ODataFolders f = FindDataFolders("/somewhere/mine");
  EXPECT_EQ(f.settingsFile, "/somewhere/mine/velloria.ini");
  EXPECT_EQ(f.introFile, "/somewhere/mine/intro.clp");
  EXPECT_EQ(f.skinFolder, "/somewhere/mine/sclps");
  EXPECT_EQ(f.pictureFolders, std::vector<std::string>{"/somewhere/mine/clp"});
  EXPECT_FALSE(f.settingsInUserFolder);
}

TEST_F(DataFoldersTest, ElsewhereTheInstalledDataAndTheUsersFolders) {
  ASSERT_EQ(chdir(Folder("elsewhere").c_str()), 0);
  // The build tree is laid out like an installed one: this test program's
  // bin/ folder has the data folder at ../share/velloria.
  const std::string installed = std::string(VELLORIA_BIN_DIR) + "/" VELLORIA_DATA_FROM_BIN;
  struct Case {
    const char* config;  // nullptr: unset
    const char* data;
    std::string settings, userPictures;
  };
  const Case cases[] = {
      {"/cfg", "/dat", "/cfg/velloria/velloria.ini", "/dat/velloria/clp"},
      {nullptr, nullptr, "/home/u/.config/velloria/velloria.ini", "/home/u/.local/share/velloria/clp"},
      // Relative values are not to be used.
      {"cfg", "dat", "/home/u/.config/velloria/velloria.ini", "/home/u/.local/share/velloria/clp"},
  };
  setenv("HOME", "/home/u", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // Set or cleared for every row, since the environment outlasts an iteration: "/cfg" from the
    // first row would otherwise still apply in the second.
    if (c.config)
      setenv("XDG_CONFIG_HOME", c.config, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    if (c.data)
      setenv("XDG_DATA_HOME", c.data, 1);
    else
      unsetenv("XDG_DATA_HOME");
    const ODataFolders f = FindDataFolders("");
    EXPECT_EQ(f.settingsFile, c.settings);
    EXPECT_TRUE(f.settingsInUserFolder);
    EXPECT_EQ(f.introFile, installed + "/intro.clp");
    EXPECT_EQ(f.skinFolder, installed + "/sclps");
    // The comparison is ordered, so the user's pictures must come before the installed ones. The
    // extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(f.pictureFolders, (std::vector<std::string>{c.userPictures, installed + "/clp"}));
  }
}

TEST(DataFolders, WithoutAHomeNothingIsSavedAndWithoutAnInstallationTheNamesStayRelative) {
  const ODataFolders f = UserDataFolders("", "", "");
  EXPECT_EQ(f.settingsFile, "");
  EXPECT_FALSE(f.settingsInUserFolder);
  EXPECT_EQ(f.introFile, "intro.clp");
  EXPECT_EQ(f.pictureFolders, std::vector<std::string>{"clp"});
}

}  // namespace
