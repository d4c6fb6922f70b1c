/*
 * Checks the settings text from parsing to storage. The parsing tests fill OConfig's text, call
 * Parse and compare the entries, the failure count and the place where reading stopped. The saving
 * tests set values, call Save and read the file back, looking also at its mode, its links and any
 * stray names beside it. Those on permissions and full disks need an ordinary user to switch to or
 * a small file system to mount, and are skipped where the machine allows neither.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "framework/config.h"
#include "platform/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/memory.h"
#include "tests/support/paths.h"
#include "tests/support/tiny_file_system.h"
#include "tests/support/user.h"

namespace {

using Entries = std::map<std::string, std::string>;

TEST(Config, ParserCases) {
  struct Case {
    const char* name;
    std::string text;
    Entries entries;
    int failed;
    int stopLine;        // 0: read to its end
    const char* reason;  // a piece of the reason given for the stop
  };
  // A stop and a failure are counted separately. An unterminated quote or bracket still stores its
  // value, with the closing mark added, and leaves the failure count at 0, yet stopLine names the
  // line where the value began. A stray close or a missing equals sign sets both. Entries read
  // before the stop are kept in either case.
  const Case cases[] = {
      {"empty file", "", {}, 0, 0, ""},
      {"blanks only", " \t\r\n ", {}, 0, 0, ""},
      {"comments only with line end", "// one\n// two\n", {}, 0, 0, ""},
      {"comments only without line end", "// one\n// two", {}, 0, 0, ""},
      {"last line without line end",
       "Contrast=28\r\nDrawSpeed=80",
       {{"Contrast", "28"}, {"DrawSpeed", "80"}},
       0,
       0,
       ""},
      {"later value wins", "a=1\na=2\n", {{"a", "2"}}, 0, 0, ""},
      {"stray close stops, earlier entries stay", "a=1\n}\nb=2\n", {{"a", "1"}}, 1, 2, "closes no section"},
      {"sections nest by dots",
       "Draw = {\n Pencil = {\n Speed=3\n }\n x=4\n}\ny=5\n",
       {{"Draw.Pencil.Speed", "3"}, {"Draw.x", "4"}, {"y", "5"}},
       0,
       0,
       ""},
      {"list block kept bracketed", "Pts = { [1 2] , [3 4] }\n", {{"Pts", "{[1 2][3 4]}"}}, 0, 0, ""},
      {"list block at the very end is not stored", "a=1\nb = { [1] }", {{"a", "1"}}, 1, 2, "no closing"},
      {"quoted value kept raw with escapes", "s=\"a\\\"b\\\\\" t=2\n", {{"s", "\"a\\\"b\\\\\""}, {"t", "2"}}, 0, 0, ""},
      {"bracketed value", "v=[1 2 3]\n", {{"v", "[1 2 3]"}}, 0, 0, ""},
      {"unterminated quote runs to the end",
       "a=1\ns=\"abc\nb=2\n",
       {{"a", "1"}, {"s", "\"abc\nb=2\n\""}},
       0,
       2,
       "no closing quote"},
      {"a last backslash keeps the quote open",
       "PhotoFolder=\"C:\\Photos\\\"\r\nDrawSpeed=90\r\n",
       {{"PhotoFolder", "\"C:\\Photos\\\"\r\nDrawSpeed=90\r\n\""}},
       0,
       1,
       "write \\\\ for a backslash"},
      {"unterminated bracket runs to the end", "v=[1 2\n", {{"v", "[1 2\n]"}}, 0, 1, "no closing \"]\""},
      {"bare value swallows equals", "a=\nb=1\n", {{"a", "b=1"}}, 0, 0, ""},
      {"bare value ends at close", "S = {\nx=5}\ny=6\n", {{"S.x", "5"}, {"y", "6"}}, 0, 0, ""},
      {"empty value on the last line", "a =\n", {{"a", ""}}, 0, 0, ""},
      {"nothing after equals", "a =", {}, 1, 1, "no value"},
      {"comment after equals to the end", "a = // no value", {}, 1, 1, "no value"},
      {"missing equals", "a b\n", {}, 1, 1, "expected \"=\" after \"a\""},
      {"name alone at the end", "a=1\nlonely", {{"a", "1"}}, 0, 2, "\"lonely\" has no \"=\""},
      {"comment inside a name is part of it", "a//b=1\n", {{"a//b", "1"}}, 0, 0, ""},
      {"open brace as the last byte", "S = {", {}, 1, 1, "opens at the end"},
      {"no name before equals", "a=1\r\n=2\r\nb=3\r\n", {{"a", "1"}}, 0, 2, "no name"},
      {"a section header of another format",
       "DrawSpeed=90\r\nContrast=26\r\n[velloria]\r\nPencilType=1\r\n",
       {{"DrawSpeed", "90"}, {"Contrast", "26"}},
       1,
       3,
       "expected \"=\" after \"[velloria]\""},
      {"a comment of another format",
       "DrawSpeed = 100 ; fast\r\nContrast=26\r\n",
       {{"DrawSpeed", "100"}},
       1,
       1,
       "after \";\""},
      {"a byte-order mark is passed over",
       "\xEF\xBB\xBF"
       "DrawSpeed=90\r\n",
       {{"DrawSpeed", "90"}},
       0,
       0,
       ""},
      {"a byte-order mark alone", "\xEF\xBB\xBF", {}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OConfig config;
    // Parse works on the text member, so no file is needed to test it.
    config.text = c.text;
    config.Parse();
    EXPECT_EQ(config.entries, c.entries);
    EXPECT_EQ(config.failed, c.failed);
    EXPECT_EQ(config.stopLine, c.stopLine);
    EXPECT_EQ(config.ReadToEnd(), c.stopLine == 0);
    EXPECT_NE(config.stopReason.find(c.reason), std::string::npos) << config.stopReason;
    if (c.stopLine) {
      // The message begins with the file name and line, such as velloria.ini:2: for a stop on the
      // second line.
      EXPECT_EQ(config.StopMessage("velloria.ini").rfind("velloria.ini:" + std::to_string(c.stopLine) + ": ", 0), 0u);
    }
  }
}

std::string Repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(Config, DeepNestingCostsMemoryInStepWithTheText) {
  // The key is 50,000 times "a." and a final x, 100,001 characters in all.
  const std::string deepKey = Repeated("a.", 50000) + "x";
  struct Case {
    const char* name;
    std::string text;
    Entries entries;
    int failed;
  };
  // Building the path for each of 50,000 values would produce about 5 GB of keys from 350,000
  // bytes of text. The first case fails because its last brace ends the text; the second does not,
  // although its sections are never closed.
  const Case cases[] = {
      {"50,000 open sections", Repeated("a={", 50000), {}, 1},
      {"a value at the bottom of them", Repeated("a={", 50000) + "x=1\n", {{deepKey, "1"}}, 0},
      // Every statement here would cost the whole path: the parse stops
      // once the keys it built outgrow the text many times over.
      {"many values at the bottom", Repeated("a={", 50000) + Repeated("x=1\n", 50000), {{deepKey, "1"}}, 1},
      {"10 MB of open sections", Repeated("a={", 3500000), {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries and failures are compared inside the measured call, and a mismatch is reported as a
    // negative growth.
    const long grown = PeakMemoryGrowthKb([&] {
      OConfig config;
      config.text = c.text;
      config.Parse();
      return config.entries == c.entries && config.failed == c.failed;
    });
    EXPECT_GE(grown, 0) << "wrong entries or result";
    // The limit is 64 times the text plus 16 MiB: for the 150,000 bytes of the first case, 146 *
    // 64 + 16384 = 25728 KiB.
    EXPECT_LT(grown, static_cast<long>(c.text.size() / 1024 * 64 + 16 * 1024)) << "KiB";
  }
  // The paths of sections and keys, built when asked for.
  OConfig config;
  config.text = "Draw = {\n Pencil = {\n Speed=3\n }\n x=4\n}\ny=5\n";
  config.Parse();
  // Sections and keys are listed in the order they appear in the text, so Draw is section 0 and
  // Pencil, opened inside it, is section 1.
  ASSERT_EQ(config.sections.size(), 2u);
  EXPECT_EQ(config.SectionPath(1), "Draw.Pencil");
  ASSERT_EQ(config.keys.size(), 3u);
  EXPECT_EQ(config.KeyPath(config.keys[0]), "Draw.Pencil.Speed");
  EXPECT_EQ(config.KeyPath(config.keys[1]), "Draw.x");
  EXPECT_EQ(config.KeyPath(config.keys[2]), "y");
}

TEST(Config, GetIntConversions) {
  OConfig config;
  // Conversion reads as far as it can and falls back to 0, not to the default: 0X1F stops at the
  // capital X, and the quoted value starts with its quote mark because values are kept raw.
  config.text = "hex=0x50\nupper=0X1F\nmixed=12abc\nquoted=\"80\"\nneg=-5\n";
  config.Parse();
  EXPECT_EQ(config.GetInt("hex", 9), 80);
  EXPECT_EQ(config.GetInt("upper", 9), 0);
  EXPECT_EQ(config.GetInt("mixed", 9), 12);
  EXPECT_EQ(config.GetInt("quoted", 9), 0);
  EXPECT_EQ(config.GetInt("neg", 9), -5);
  // A value that does not convert is not counted as a failure. A missing key is, and it alone
  // returns the default.
  EXPECT_EQ(config.failed, 0);
  EXPECT_EQ(config.GetInt("missing", 9), 9);
  EXPECT_EQ(config.failed, 1);
}

TEST(Config, SaveWritesCrLfLinesAndNestedSections) {
  const std::string path = ScratchDir() + "/nested.ini";
  OConfig config;
  config.SetInt("A.B.x", 1, false);
  // The last argument selects hexadecimal, written in lower case without a prefix: 255 becomes ff.
  config.SetInt("A.C.y", 255, true);
  ASSERT_EQ(config.Save(path.c_str()), 0);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
  // The shared section A is opened once, B is closed before C opens, and each level is indented by
  // one more tab.
  EXPECT_EQ(bytes, "A = {\r\n\tB = {\r\n\t\tx=1\r\n\t}\r\n\tC = {\r\n\t\ty=ff\r\n\t}\r\n}\r\n");
}

TEST(Config, RoundTripKeepsTheBytes) {
  const std::string path = ScratchDir() + "/round.ini";
  OConfig config;
  config.text = "Sec = {\nx=1\n}\n";
  config.Parse();
  ASSERT_EQ(config.Save(path.c_str()), 0);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
  // The bytes are those of the saved form, not of the input: the bare line feeds become CR LF and
  // the entry gains its tab.
  EXPECT_EQ(bytes, "Sec = {\r\n\tx=1\r\n}\r\n");

  // The settings program's four keys, in byte order of the key.
  OConfig settings;
  // The values are set out of order on purpose to show the sorting: PencilType goes in before
  // PencilColor and comes out after it.
  settings.SetInt("DrawSpeed", 70, false);
  settings.SetInt("Contrast", 28, false);
  settings.SetInt("PencilType", 2, false);
  settings.SetInt("PencilColor", 0, false);
  ASSERT_EQ(settings.Save(path.c_str()), 0);
  OConfig back;
  ASSERT_TRUE(back.Load(path.c_str()));
  // The text member keeps what Load read, which lets the file's bytes be checked through it.
  EXPECT_EQ(back.text, "Contrast=28\r\nDrawSpeed=70\r\nPencilColor=0\r\nPencilType=2\r\n");
  EXPECT_EQ(back.GetInt("DrawSpeed", 0), 70);
}

TEST(Config, FailedSaveLeavesTheOldFile) {
  OConfig config;
  config.SetInt("a", 1, false);
  // Save returns 1 when it fails and counts the failure, but does not throw.
  EXPECT_EQ(config.Save("/nonexistent-folder/velloria.ini"), 1);
  EXPECT_EQ(config.failed, 1);
  OConfig missing;
  EXPECT_FALSE(missing.Load("/nonexistent-folder/velloria.ini"));
  EXPECT_EQ(missing.failed, 1);
  // After a failed load the object is still usable and answers with the caller's defaults.
  EXPECT_EQ(missing.GetInt("DrawSpeed", 30), 30);
}

// What the settings look like once saved.
OConfig Settings(int speed) {
  OConfig config;
  config.SetInt("DrawSpeed", speed, false);
  return config;
}

// Names in a folder: a save leaves no temporary file behind.
int NamesIn(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

TEST(Config, SaveReplacesOnlyRegularFilesAndKeepsTheirMode) {
  const std::string root = ScratchDir() + "/save-targets";
  platform::MakeDirectories(root);
  // A fixed mask makes the expected mode of a new file certain: 0644, whatever the mask of the
  // shell that runs the tests.
  const mode_t previousMask = umask(022);
  struct Case {
    const char* name;
    // Prepares what stands at the settings path before the save; the second path is for a file in
    // another folder that a link may point to.
    std::function<void(const std::string& ini, const std::string& other)> make;
    bool saves;
    mode_t type, mode;  // of what `ini` finally names afterwards
  };
  // Regular files are replaced and keep their mode, even 0444. A link is followed: its target is
  // written, and created if it does not exist. A fifo, a device or a folder must be refused and
  // left as it was, because putting a file in its place would destroy it.
  const Case cases[] = {
      {"new file", [](const std::string&, const std::string&) {}, true, S_IFREG, 0644},
      {"read-only file",
       [](const std::string& ini, const std::string&) {
         platform::WriteFileReplacing(ini, "old");
         chmod(ini.c_str(), 0444);
       },
       true, S_IFREG, 0444},
      {"link to a file elsewhere",
       [](const std::string& ini, const std::string& other) {
         platform::WriteFileReplacing(other, "old");
         chmod(other.c_str(), 0640);
         symlink(other.c_str(), ini.c_str());
       },
       true, S_IFREG, 0640},
      {"dangling link", [](const std::string& ini, const std::string& other) { symlink(other.c_str(), ini.c_str()); },
       true, S_IFREG, 0644},
      {"fifo", [](const std::string& ini, const std::string&) { mkfifo(ini.c_str(), 0644); }, false, S_IFIFO, 0644},
      {"device", [](const std::string& ini, const std::string&) { mknod(ini.c_str(), S_IFCHR | 0644, makedev(1, 3)); },
       false, S_IFCHR, 0644},
      {"folder", [](const std::string& ini, const std::string&) { mkdir(ini.c_str(), 0755); }, false, S_IFDIR, 0755},
  };
  std::string leftOut;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = root + "/" + c.name, elsewhere = root + "/" + c.name + "-elsewhere";
    platform::MakeDirectories(dir);
    platform::MakeDirectories(elsewhere);
    const std::string ini = dir + "/velloria.ini", other = elsewhere + "/settings.ini";
    c.make(ini, other);
    struct stat before;
    // Making a device node needs privileges. Where mknod was refused the case is noted and passed
    // over, so that the remaining ones still run.
    if (c.type == S_IFCHR && lstat(ini.c_str(), &before) != 0) {
      leftOut = c.name;
      continue;
    }
    OConfig config = Settings(80);
    EXPECT_EQ(config.Save(ini.c_str()), c.saves ? 0 : 1);
    EXPECT_EQ(config.failed, c.saves ? 0 : 1);
    EXPECT_EQ(config.saveError.empty(), c.saves) << config.saveError;
    struct stat after;
    // stat follows links while lstat does not, so type and mode here are those of the file finally
    // reached.
    ASSERT_EQ(stat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, c.type);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (c.saves) {
      EXPECT_EQ(FileBytes(ini), "DrawSpeed=80\r\n");
    }
    struct stat link;
    // The other path exists after the save only in the link cases. There the settings path must
    // still be a link, and the target's folder must hold the target alone, with no temporary file
    // left beside it.
    if (lstat(other.c_str(), &link) == 0) {
      EXPECT_TRUE(lstat(ini.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) << "the link stays a link";
      EXPECT_EQ(NamesIn(elsewhere), 1);
    }
    EXPECT_EQ(NamesIn(dir), 1);
  }
  umask(previousMask);
  // The skip comes last because GTEST_SKIP returns from the test at once.
  if (!leftOut.empty()) GTEST_SKIP() << "no device node could be made here: the " << leftOut << " case was left out";
}

// A user who may not write to the folder still saves over a file they may
// write, in place; with no file to write to, the save fails and says why.
TEST(Config, SaveInAReadOnlyFolderRewritesTheFileInPlace) {
  const std::string dir = UserScratchDir();
  ASSERT_FALSE(dir.empty());
  const std::string ini = dir + "/velloria.ini";
  // The callback reports by number, and the message at the end explains each one. RunAsUser
  // returns -1 when it could not switch user, so the callback must not use that value itself.
  const int result = RunAsUser([&] {
    platform::WriteFileReplacing(ini, "DrawSpeed=100\r\n// a comment longer than what replaces it\r\n");
    // An unusual mode, so that a file created afresh with a default mode would be noticed.
    chmod(ini.c_str(), 0604);
    // The folder loses its write permission only after the file is in it; from here on no
    // temporary file can be made beside it.
    chmod(dir.c_str(), 0555);
    struct stat before, after;
    stat(ini.c_str(), &before);
    OConfig config = Settings(80);
    if (config.Save(ini.c_str()) != 0) return 1;
    stat(ini.c_str(), &after);
    if (FileBytes(ini) != "DrawSpeed=80\r\n") return 2;
    // The same inode number shows that the old file was rewritten, not replaced by a new one under
    // the same name.
    if (after.st_ino != before.st_ino || (after.st_mode & 07777) != 0604) return 3;
    if (NamesIn(dir) != 1) return 4;
    // No file to rewrite: nothing can be written.
    OConfig other = Settings(90);
    // The first letter is left out so that the system's text matches whether or not it is
    // capitalised.
    if (other.Save((dir + "/other.ini").c_str()) != 1 || other.saveError.find("ermission") == std::string::npos)
      return 5;
    if (NamesIn(dir) != 1) return 6;
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "cannot run as an ordinary user (no 'nobody' account, or no right to switch)";
  EXPECT_EQ(result, 0) << "1 save failed, 2 wrong bytes, 3 file replaced or mode changed, 4/6 stray file, 5 no failure";
}

// In a folder the user may not write to, on a disk that is full: a longer
// content finds no room and the file keeps its old bytes; a shorter one
// needs none and is written.
TEST(Config, SaveInPlaceOnAFullDiskKeepsTheOldBytes) {
  const std::string home = UserScratchDir();
  // The order of the setup matters: the file must be written before the disk is filled, and both
  // the folder and the file are handed to the ordinary user before the switch.
  if (home.empty()) GTEST_SKIP() << "no ordinary user to give a folder to";
  TinyFileSystem disk(home + "/disk", 16);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
  const std::string dir = home + "/disk/user";
  ASSERT_TRUE(platform::MakeDirectories(dir));
  const std::string ini = dir + "/velloria.ini";
  const std::string old = "PhotoFolder=\"/home/me/Pictures\"\r\nDrawSpeed=100\r\n";
  ASSERT_TRUE(platform::WriteFileReplacing(ini, old));
  ASSERT_TRUE(disk.FillData());
  const passwd* nobody = getpwnam("nobody");
  if (!nobody || chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
      chown(ini.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
    GTEST_SKIP() << "no ordinary user to give the folder to";
  const int result = RunAsUser([&] {
    chmod(dir.c_str(), 0555);
    OConfig longer;
    // At over 100,000 bytes the new content cannot fit in the space the old file already occupies.
    longer.SetString("PhotoFolder", "/home/me/" + std::string(100000, 'p'));
    if (longer.Save(ini.c_str()) != 1) return 1;
    if (longer.saveError.find("No space left on device") == std::string::npos) return 2;
    // The old bytes must be whole, so room for the longer content has to be secured before the
    // first of them is overwritten.
    if (FileBytes(ini) != old) return 3;
    // These 14 bytes are fewer than the old file holds, so they fit in its own space although the
    // disk is still full.
    OConfig shorter = Settings(80);
    if (shorter.Save(ini.c_str()) != 0 || FileBytes(ini) != "DrawSpeed=80\r\n") return 4;
    return 0;
  });
  // Restores write permission on the folder before any skip or failed check can leave the test.
  chmod(dir.c_str(), 0755);
  if (result == -1) GTEST_SKIP() << "cannot run as an ordinary user (no 'nobody' account, or no right to switch)";
  EXPECT_EQ(result, 0) << "1 the longer save did not fail, 2 not for the full disk, 3 old bytes changed, "
                          "4 the shorter save failed";
  EXPECT_EQ(FileBytes(ini), "DrawSpeed=80\r\n");
}

// A full table of files leaves no room for the temporary file: the save
// fails and names the reason, and the settings file stays whole (rewritten
// in place, a save cut short would lose it).
TEST(Config, SaveWithTheTableOfFilesFullKeepsTheOldFile) {
  TinyFileSystem disk(ScratchDir() + "/full-table", 8);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
  const std::string ini = ScratchDir() + "/full-table/velloria.ini";
  // The old content is longer than the new, so a rewrite in place would have found room; the save
  // must fail all the same.
  const std::string old = "DrawSpeed=100\r\n// a comment longer than what replaces it\r\n";
  ASSERT_TRUE(platform::WriteFileReplacing(ini, old));
  // The table is filled after the settings file is made, which needs an entry of its own.
  ASSERT_GE(disk.FillTable(), 0);
  OConfig config = Settings(80);
  EXPECT_EQ(config.Save(ini.c_str()), 1);
  // The message must name both the step that failed and the system's reason for it.
  EXPECT_NE(config.saveError.find("cannot make a temporary file beside it: No space left on device"), std::string::npos)
      << config.saveError;
  EXPECT_EQ(FileBytes(ini), old);
}

}  // namespace
