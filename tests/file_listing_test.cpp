// Listing files by extension: one folder, and a tree below one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/files.h"
#include "tests/support/paths.h"

namespace {

// Makes each entry below `root`: a name ending in "/" is a folder, any
// other an empty file.
void MakeEntries(const std::string& root, const std::vector<std::string>& entries) {
  platform::MakeDirectories(root);
  for (const std::string& entry : entries) {
    if (entry.back() == '/')
      platform::MakeDirectories(root + "/" + entry.substr(0, entry.size() - 1));
    else
      ASSERT_TRUE(platform::WriteFileReplacing(root + "/" + entry, "")) << entry;
  }
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileListing, OneFolderGivesItsFilesWithTheExtensionInAnyCase) {
  const std::string dir = MakeScratchFolder("one-folder");
  // ".clp" itself is all extension and no name; a folder is no file.
  MakeEntries(dir, {"a.clp", "B.CLP", "c.Clp", ".clp", "d.clpx", "e.txt", "clp", "folder.clp/", "folder.clp/f.clp"});
  EXPECT_EQ(Sorted(platform::ListFilesWithExtension(dir, ".clp")),
            (std::vector<std::string>{"B.CLP", "a.clp", "c.Clp"}));
  EXPECT_TRUE(platform::ListFilesWithExtension(dir + "/missing", ".clp").empty());
}

TEST(FileListing, ATreeGivesItsFilesBelowVisibleFolders) {
  const std::string dir = MakeScratchFolder("tree");
  MakeEntries(dir, {"a.JPG", "b.jpeg", "c.txt", ".hidden.jpg", ".hidden/", ".hidden/d.jpg", "sub/", "sub/e.png",
                    "sub/deeper/", "sub/deeper/f.Png", "folder.jpg/", "folder.jpg/g.jpg", "jpg", "x.jpgx"});
  const std::vector<std::string> extensions{".jpg", ".jpeg", ".png"};
  EXPECT_EQ(Sorted(platform::ListFilesRecursively(dir, extensions)),
            (std::vector<std::string>{dir + "/a.JPG", dir + "/b.jpeg", dir + "/folder.jpg/g.jpg",
                                      dir + "/sub/deeper/f.Png", dir + "/sub/e.png"}));
  EXPECT_TRUE(platform::ListFilesRecursively(dir + "/missing", extensions).empty());
  EXPECT_TRUE(platform::ListFilesRecursively(dir + "/a.JPG", extensions).empty()) << "a file is no tree";
}

#ifndef _WIN32
// Links are followed: a linked file counts, a folder reached twice (here
// through a link back up) is listed once, and a dangling link is passed over.
TEST(FileListing, ATreeFollowsLinksAndVisitsEachFolderOnce) {
  const std::string dir = MakeScratchFolder("links");
  MakeEntries(dir, {"photos/", "photos/a.jpg", "elsewhere/", "elsewhere/b.jpg"});
  ASSERT_EQ(symlink((dir + "/photos").c_str(), (dir + "/photos/again").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/elsewhere").c_str(), (dir + "/photos/linked").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/elsewhere/b.jpg").c_str(), (dir + "/photos/c.jpg").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/nothing.jpg").c_str(), (dir + "/photos/dangling.jpg").c_str()), 0);
  EXPECT_EQ(Sorted(platform::ListFilesRecursively(dir + "/photos", {".jpg"})),
            (std::vector<std::string>{dir + "/photos/a.jpg", dir + "/photos/c.jpg", dir + "/photos/linked/b.jpg"}));
}
#endif

}  // namespace
